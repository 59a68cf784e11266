// The cut by area averaging, the kept bitmap read from its memory map, the reduced decode of a
// start-up JPEG, and loading under an address-space limit without ever hanging.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

#include "runtime/internal/cut.h"
#include "runtime/picture.h"
#include "runtime/testing/qt_testing.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

namespace {

// A bottom-up 24-bit bitmap turned into the same picture stored top-down, which only Qt's
// reader takes.
QByteArray TopDown(const QByteArray& bottomUp, int w, int h) {
  QByteArray out = bottomUp;
  const qint32 up = -h;
  out.replace(22, 4, QByteArray(reinterpret_cast<const char*>(&up), 4));
  const int stride = (w * 3 + 3) & ~3;
  for (int y = 0; y < h; ++y)
    out.replace(BitmapHeader + y * stride, stride,
                bottomUp.mid(BitmapHeader + (h - 1 - y) * stride, stride));
  return out;
}

// The mean of what each grid pixel covers, in doubles, straight from the definition.
QImage ReferenceAverage(const QImage& src, const QRect& from, const QSize& size,
                        const QRect& part) {
  QImage out(part.size(), src.format());
  const double fx = double(from.width()) / size.width(), fy = double(from.height()) / size.height();
  for (int gy = part.top(); gy <= part.bottom(); ++gy)
    for (int gx = part.left(); gx <= part.right(); ++gx) {
      const double x0 = gx * fx, x1 = (gx + 1) * fx, y0 = gy * fy, y1 = (gy + 1) * fy;
      double sum[4] = {}, area = 0;
      // Clamped: the last edge, computed in doubles, may land a hair past the source.
      const int yEnd = std::min(int(std::ceil(y1)), from.height()),
                xEnd = std::min(int(std::ceil(x1)), from.width());
      for (int y = int(y0); y < yEnd; ++y)
        for (int x = int(x0); x < xEnd; ++x) {
          const double w = (std::min(x1, x + 1.0) - std::max(x0, double(x))) *
                           (std::min(y1, y + 1.0) - std::max(y0, double(y)));
          const QRgb p =
              reinterpret_cast<const QRgb*>(src.constScanLine(from.top() + y))[from.left() + x];
          sum[0] += w * qRed(p), sum[1] += w * qGreen(p), sum[2] += w * qBlue(p),
              sum[3] += w * qAlpha(p);
          area += w;
        }
      auto v = [&](int i) { return int(std::lround(sum[i] / area)); };
      reinterpret_cast<QRgb*>(out.scanLine(gy - part.top()))[gx - part.left()] =
          qRgba(v(0), v(1), v(2), v(3));
    }
  return out;
}

// Rows handed over eight at a time, each band a fresh copy of exactly the rows asked for, as a
// file's are read: every band boundary falls somewhere, and a row outside the band is not there.
class EightRowBands final : public rt::detail::RowSource {
 public:
  EightRowBands(const rt::detail::PixelRows& rows) : rows_(rows) {}
  const std::uint8_t* Read(int first, int count, int left, int width,
                           std::ptrdiff_t& stride) const override {
    EXPECT_LE(count, 8);
    EXPECT_LE(first + count, rows_.height);
    stride = std::ptrdiff_t(width) * 3;
    band_.assign(std::size_t(stride * count), 0);
    for (int i = 0; i < count; ++i)
      std::copy_n(rows_.top + rows_.stride * (first + i) + left * 3, stride,
                  band_.data() + stride * i);
    return band_.data();
  }
  int BandRows(int) const override { return 8; }

 private:
  rt::detail::PixelRows rows_;
  mutable std::vector<std::uint8_t> band_;
};

// A picture's own pixels, top row first, as the cut reads a decoded picture.
rt::detail::PixelRows RowsOf(const QImage& src, bool opaque) {
  return {src.constBits(),
          src.bytesPerLine(),
          src.width(),
          src.height(),
          rt::detail::PixelRows::Layout::Bgra32,
          opaque};
}

TEST(AreaAverage, EveryGridPixelIsTheMeanOfTheAreaItCovers) {
  struct Row {
    const char* name;
    QSize picture;
    QRect from;
    QSize size;
    QRect part;
  };
  const std::vector<Row> rows = {
      {"a large photo cut small", {997, 601}, {0, 0, 997, 601}, {51, 51}, {0, 0, 51, 51}},
      {"a corner of it, off the origin",
       {997, 601},
       {250, 150, 251, 151},
       {51, 51},
       {0, 0, 51, 51}},
      {"a tiny picture blown up", {3, 2}, {0, 0, 3, 2}, {51, 51}, {0, 0, 51, 51}},
      {"wider, but squeezed in height", {7, 400}, {0, 0, 7, 400}, {51, 13}, {0, 0, 51, 13}},
      {"one pixel to one pixel", {5, 5}, {2, 2, 1, 1}, {1, 1}, {0, 0, 1, 1}},
      {"only the part that shows", {640, 480}, {10, 20, 300, 200}, {90, 60}, {17, 5, 30, 40}},
      {"no change of size", {64, 48}, {0, 0, 64, 48}, {64, 48}, {0, 0, 64, 48}},
  };
  QRandomGenerator noise(11);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (const bool opaque : {true, false}) {
      QImage src(r.picture, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
          const int a = opaque ? 255 : int(noise.bounded(256u));
          src.setPixel(x, y,
                       qPremultiply(qRgba(int(noise.bounded(256u)), int(noise.bounded(256u)),
                                          int(noise.bounded(256u)), a)));
        }
      const QImage got = rt::detail::AreaAverage(RowsOf(src, opaque), r.from, r.size, r.part);
      EXPECT_LE(Distance(got, ReferenceAverage(src, r.from, r.size, r.part)), 1)
          << (opaque ? "opaque" : "with alpha");

      // The same pixels as 24-bit rows stored bottom-up, as a kept bitmap holds them.
      if (!opaque) continue;
      const qsizetype stride = (qsizetype(src.width()) * 3 + 3) & ~qsizetype(3);
      QByteArray file(stride * src.height(), '\0');
      for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
          char* at = file.data() + (src.height() - 1 - y) * stride + 3 * x;
          const QRgb p = src.pixel(x, y);
          at[0] = char(qBlue(p)), at[1] = char(qGreen(p)), at[2] = char(qRed(p));
        }
      const rt::detail::PixelRows bottomUp{
          reinterpret_cast<const std::uint8_t*>(file.constData()) + (src.height() - 1) * stride,
          -stride,
          src.width(),
          src.height(),
          rt::detail::PixelRows::Layout::Bgr24,
          true};
      EXPECT_EQ(rt::detail::AreaAverage(bottomUp, r.from, r.size, r.part), got) << "24-bit";
      const EightRowBands bands(bottomUp);
      rt::detail::PixelRows read = bottomUp;
      read.top = nullptr;
      read.stride = 0;
      read.source = &bands;
      EXPECT_EQ(rt::detail::AreaAverage(read, r.from, r.size, r.part), got) << "read in bands";
    }
  }
}

TEST(AreaAverage, ASolidColourComesOutExactlyAtAnyScale) {
  QImage src(4099, 3, QImage::Format_RGB32);
  src.fill(QColor(37, 201, 94));
  for (const QSize size : {QSize(1, 1), QSize(51, 51), QSize(4099, 3), QSize(9001, 7)}) {
    const QImage got =
        rt::detail::AreaAverage(RowsOf(src, true), src.rect(), size, QRect(QPoint(0, 0), size));
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(QColor(37, 201, 94));
    EXPECT_EQ(got, expected) << size.width() << " x " << size.height();
  }
}

class Cells : public PictureTest {
 protected:
  QImage CellsAfter(const QString& path, bool save) {
    // A fresh colour under the cells first, so that nothing left from before can pass.
    WriteSolid(InApp("under.bmp"), 8, 8, Qt::magenta);
    EXPECT_TRUE(Load(InApp("under.bmp"), false));
    EXPECT_TRUE(Load(path, save));
    // In device pixels, whatever the screen's ratio.
    const double d = qApp->devicePixelRatio();
    const QRect cells = CellsRect();
    return GrabClient(f).copy(QRect(cells.topLeft() * d, cells.size() * d));
  }
  QRect CellsRect() const {
    const QPoint a = CenterOf(f.picImageShow(0)), b = CenterOf(f.picImageShow(15));
    const int half = CellPixels / 2;
    return QRect(a - QPoint(half, half), b + QPoint(half, half));
  }
};

// Photo-like, with edges of blue that jump from 60 to 200 and back, at sizes that do not
// divide evenly.
QImage Photo(int w, int h) {
  return PhotoLike(
      {w, h}, {.seed = 5, .grain = 8, .block = {37, 23}, .blue = 60, .bands = 2, .bandStep = 140});
}

TEST_F(Cells, AKeptBitmapCutsExactlyTheCellsOfTheGeneralReader) {
  // The same pixels kept by the game (read from its memory map) and as a 32-bit bitmap that
  // Qt's reader decodes.
  ASSERT_TRUE(Photo(2003, 1501).save(InApp("photo.bmp"), "BMP"));
  ASSERT_TRUE(Load(InApp("photo.bmp"), true));
  const QByteArray kept = Bytes(InApp("Dove.jpg"));
  ASSERT_EQ(kept[28], char(24));
  WriteBytes(InApp("general.bmp"), TopDown(kept, 2003, 1501));
  const QImage general = CellsAfter(InApp("general.bmp"), false);
  const QImage own = CellsAfter(InApp("Dove.jpg"), false);
  EXPECT_EQ(own, general);
  // And through the dialog: the same cells, and the kept file written again byte for byte.
  EXPECT_EQ(CellsAfter(InApp("Dove.jpg"), true), general);
  EXPECT_EQ(Bytes(InApp("Dove.jpg")), kept);
}

// The start-up's rule for a reduced decode: no fewer than two decoded pixels to each cell
// pixel, at the smallest of the scales libjpeg decodes fast (eighths of the size).
int EighthsFor(int w, int h, int need) {
  for (int eighths : {1, 2, 4})
    if ((w * eighths + 7) / 8 >= 2 * need && (h * eighths + 7) / 8 >= 2 * need) return eighths;
  return 8;
}

TEST_F(Cells, AStartUpJpegDecodedSmallerCutsCellsWithinOneLevel) {
  struct Row {
    const char* name;
    int w, h;
    int grain;   // levels either way
    int within;  // levels per channel, decoded at an eighth
  };
  // Blocks that a cell pixel's edge cuts count as if even, and the decode rounds before the
  // cut does: within one level, and at the fewest decoded pixels the rule allows (two to a
  // cell pixel) a few cell pixels by two. The quarter and half decodes' shortened transforms
  // round differently from the whole decode: a few cell pixels by two. At a
  // ratio of 1 the rows are an eighth, an eighth just, a quarter, a half and the whole; at 2
  // each takes the next larger scale.
  for (const Row& r :
       {Row{"24 megapixels", 6000, 4000, 0, 1}, Row{"just an eighth", 3264, 3264, 0, 2},
        Row{"12 megapixels", 4000, 3000, 4, 2}, Row{"3 megapixels", 2000, 1500, 4, 2},
        Row{"small", 800, 600, 4, 0}}) {
    SCOPED_TRACE(r.name);
    // Smooth, as a photo at this scale is: a cell's edge cuts through blocks the eighth
    // decode has only the means of.
    QImage photo(r.w, r.h, QImage::Format_RGB32);
    QRandomGenerator grain(7);
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) {
        const int g = r.grain ? int(grain.bounded(2 * r.grain + 1)) - r.grain : 0;
        photo.setPixel(x, y,
                       qRgb(std::clamp(x * 255 / r.w + g, 0, 255), y * 255 / r.h,
                            128 + int(60 * std::sin(x * 6.0 / r.w)) + g));
      }
    ASSERT_TRUE(photo.save(InApp("photo.jpg"), "JPEG", 95));
    const rt::Picture full = rt::LoadPicture(InApp("photo.jpg").toStdString());
    // As the start-up asks: drawn at most as large as the four cells of the preview.
    const rt::Picture reduced =
        rt::LoadPicture(InApp("photo.jpg").toStdString(), 4 * CellTwips, 4 * CellTwips);
    // The whole picture's size, whatever it was decoded at.
    EXPECT_EQ(reduced.Width(), full.Width());
    EXPECT_EQ(reduced.Height(), full.Height());
    // Every cell keeps at least its device pixels.
    const int need = int(std::ceil(4 * CellPixels * qApp->devicePixelRatio()));
    EXPECT_GE(reduced.PixelWidth(), need);
    EXPECT_GE(reduced.PixelHeight(), need);
    const int eighths = EighthsFor(r.w, r.h, need);
    EXPECT_EQ(reduced.PixelWidth(), (r.w * eighths + 7) / 8);
    EXPECT_EQ(reduced.PixelHeight(), (r.h * eighths + 7) / 8);
    const QImage dialog = CellsAfter(InApp("photo.jpg"), true);
    const QImage startUp = CellsAfter(InApp("photo.jpg"), false);
    EXPECT_LE(Distance(startUp, dialog), eighths == 8 ? 0 : eighths == 1 ? r.within : 2);
    int off = 0;
    for (int y = 0; y < startUp.height(); ++y)
      for (int x = 0; x < startUp.width(); ++x)
        off += Distance(startUp.pixelColor(x, y), dialog.pixelColor(x, y)) > 1;
    EXPECT_LE(off, startUp.width() * startUp.height() / 100);
  }
}

TEST_F(Cells, AKeptBitmapCutShortOrTooLargeFailsAndChangesNothing) {
  Photo(300, 200).save(InApp("Dove.jpg"), "BMP");
  const QByteArray kept = Bytes(InApp("Dove.jpg"));
  ASSERT_TRUE(Load(InApp("Dove.jpg"), false));
  const QImage before = GrabClient(f);
  QByteArray huge = kept;
  const quint32 side = 20000;  // 400 megapixels claimed: past the limit
  huge.replace(18, 4, QByteArray(reinterpret_cast<const char*>(&side), 4));
  huge.replace(22, 4, QByteArray(reinterpret_cast<const char*>(&side), 4));
  WriteBytes(InApp("short.bmp"), kept.left(kept.size() - 1));
  WriteBytes(InApp("header.bmp"), kept.left(BitmapHeader));
  WriteBytes(InApp("huge.bmp"), huge);
  for (const char* name : {"short.bmp", "header.bmp", "huge.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Load(InApp(name), true));
    EXPECT_EQ(GrabClient(f), before);
    EXPECT_EQ(Bytes(InApp("Dove.jpg")), kept);
  }
  // Stored top-down, the same rows go to Qt's reader and land the same way.
  WriteBytes(InApp("topdown.bmp"), TopDown(kept, 300, 200));
  EXPECT_TRUE(Load(InApp("topdown.bmp"), false));
  EXPECT_EQ(GrabClient(f), before);
}

// ---- Under an address-space limit ----

// Ramps of prime periods in each channel: no block repeats, so the encoders work as hard as a
// photo makes them.
QImage PrimeRamps(int w, int h) {
  QImage photo(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = qRgb(x % 251, y % 241, (x + y) % 239);
  }
  return photo;
}

// Run in a child process by the test below: the load at start-up and through the dialog,
// under the limit it is given. Whatever the outcome, it must come back.
TEST(LowMemoryChild, LoadsOrFailsQuietly) {
  const char* limit = std::getenv("TAVRO_CHILD_LIMIT_MB");
  const char* picture = std::getenv("TAVRO_CHILD_PICTURE");
  if (!limit || !picture) GTEST_SKIP() << "run by LowMemory.ALargePhotoNeverHangs";
  GameFixture game;
  game.Start();
  // "+N": N megabytes over what the process has mapped so far.
  long long mb = std::atoll(limit + (limit[0] == '+'));
  if (limit[0] == '+') {
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& l : status.readAll().split('\n'))
      if (l.startsWith("VmSize:")) mb += l.mid(7).trimmed().split(' ')[0].toLongLong() >> 10;
  }
  const rlimit as{rlim_t(mb) << 20, rlim_t(mb) << 20};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &as), 0);
  for (const bool save : {false, true, false}) {
    const bool loaded = PuzzleTestAccess::LoadPuzzlePicture(game.main, picture, save);
    std::printf("%s: %s\n", save ? "dialog" : "start-up", loaded ? "loaded" : "failed");
  }
}

TEST(LowMemory, ALargePhotoNeverHangs) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#endif
#endif
  QTemporaryDir dir;
  const QString jpeg = dir.filePath("photo-50mp.jpg");
  ASSERT_TRUE(PrimeRamps(8660, 5773).save(jpeg, "JPEG", 85));  // 50 megapixels
  // The limits players were seen to hang under, then a sweep around what this smaller
  // process needs for the decoded photo (200 MB): below it the load must fail quietly, just
  // above it Qt's pool could no longer fit a worker thread's stack.
  struct Case {
    QString picture;
    std::vector<const char*> limits;
  };
  std::vector<Case> cases = {
      {jpeg,
       {"600", "800", "1000", "1200", "1500", "+100", "+150", "+180", "+200", "+220", "+240",
        "+260", "+280", "+300", "+320", "+340", "+360", "+380", "+400"}}};
  // A phone's photo through libheif, whose HEVC decoder starts a thread of its own, swept
  // around the 12 MB it decodes to; three megapixels, as encoding more takes a minute.
  const QString png = dir.filePath("photo-3mp.png"), heic = dir.filePath("photo-3mp.heic");
  ASSERT_TRUE(PrimeRamps(2000, 1500).save(png));
  if (QProcess::execute("heif-enc", {"-q", "80", "-o", heic, png}) == 0)
    cases.push_back({heic, {"600", "1000", "+20", "+30", "+40", "+50", "+60", "+80", "+100"}});
  else ADD_FAILURE() << "heif-enc (Debian's libheif-examples) could not make the HEIC photo";
  // More rounds by hand: TAVRO_LOW_MEMORY_ROUNDS=20.
  const int rounds = std::max(1, std::atoi(qgetenv("TAVRO_LOW_MEMORY_ROUNDS").constData()));
  int runs = 0, hangs = 0, crashes = 0, loaded = 0, failed = 0;
  for (int round = 0; round < rounds; ++round)
    for (const Case& c : cases)
      for (const char* limit : c.limits) {
        SCOPED_TRACE(c.picture.toStdString());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVRO_CHILD_LIMIT_MB", limit);
        env.insert("TAVRO_CHILD_PICTURE", c.picture);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=LowMemoryChild.*", "--gtest_brief=1"});
        ASSERT_TRUE(child.waitForStarted());
        ++runs;
        if (!child.waitForFinished(30000)) {
          ++hangs;
          child.kill();
          child.waitForFinished();
          ADD_FAILURE() << "hung at " << limit << " MB";
          continue;
        }
        const QByteArray said = child.readAll();
        loaded += said.count("loaded"), failed += said.count("failed");
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
          ++crashes;
          ADD_FAILURE() << "at " << limit << " MB: " << said.toStdString();
        }
      }
  std::printf("%d runs, %d hangs, %d crashes; %d loads went through, %d failed quietly\n", runs,
              hangs, crashes, loaded, failed);
}

}  // namespace

TEST_F(Cells, EveryBorderIsOneLogicalPixelAndMeetsThePicture) {
  const QColor picture(200, 40, 120);
  WriteSolid(InApp("solid.bmp"), 64, 64, picture);
  ASSERT_TRUE(Load(InApp("solid.bmp"), false));
  f.chkUsePic.SetValue(rt::vbChecked);  // the tiles wear the pieces too
  std::vector<std::pair<std::string, const rt::Control*>> cells;
  for (int i = 0; i < 15; ++i) cells.emplace_back("tile " + std::to_string(i), &f.picImage(i));
  for (int k = 0; k < 16; ++k)
    cells.emplace_back("preview cell " + std::to_string(k), &f.picImageShow(k));
  const double d = qApp->devicePixelRatio();
  for (const auto& [name, cell] : cells) {
    SCOPED_TRACE(name);
    const QImage got =
        rt::testing::WidgetOf(*cell)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(got.width(), got.height());
    // Each border's width in device pixels, read across the middle of the cell.
    auto run = [&](QPoint from, QPoint step) {
      int n = 0;
      for (QPoint p = from; got.rect().contains(p) && got.pixel(p) == qRgb(0, 0, 0); p += step) ++n;
      return n;
    };
    const int mid = got.width() / 2, last = got.width() - 1;
    const int top = run({mid, 0}, {0, 1}), bottom = run({mid, last}, {0, -1});
    const int left = run({0, mid}, {1, 0}), right = run({last, mid}, {-1, 0});
    // One logical pixel each: as many device pixels as the ratio gives, never a sliver more.
    for (int side : {top, bottom, left, right}) {
      EXPECT_GE(side, int(std::floor(d)));
      EXPECT_LE(side, int(std::ceil(d)));
    }
    if (d == std::floor(d)) {
      EXPECT_TRUE(top == bottom && left == right && top == left);
    }
    // The picture fills all that lies inside them: no line of the background shows.
    QImage expected(got.size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    QPainter(&expected).fillRect(QRect(QPoint(left, top), QPoint(last - right, last - bottom)),
                                 picture);
    EXPECT_EQ(got, expected) << top << " " << right << " " << bottom << " " << left;
  }
}
