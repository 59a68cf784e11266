// Pictures: loading every common variant, cutting them into the cells, keeping the default
// picture safe, and the player's picture commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWindow>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "runtime/basic.h"
#include "runtime/internal/decoder.h"
#include "runtime/picture.h"
#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

namespace {

// A numbered tile's face, and a preview cell that no picture has painted.
const QColor NumberFace(192, 255, 255);
const QColor Blank(Qt::white);

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// The palette colour nearest to what a cell shows: lossy formats shift colours a little, but
// never so far that a cell looks like another one.
int NearestCell(QColor c) {
  int best = 0;
  for (int k = 1; k < 16; ++k)
    if (Distance(c, CellColour(k)) < Distance(c, CellColour(best))) best = k;
  return best;
}
// Piece k of a picture of CellColour cells in cell k, each one.
void ExpectEachCellShowsItsPiece(frmPicturePuzzle& f) {
  for (int k = 0; k < 16; ++k) EXPECT_EQ(NearestCell(CellCentre(f, k)), k) << "cell " << k;
}

class Pictures : public PictureTest {
 protected:
  // Loads and keeps a picture while a file-size limit fails every write past 50 kB, which it
  // does even for root, who may write into any folder.
  bool LoadWithWritesCutAt50KB(const QString& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 50 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool result = Load(path, true);
    setrlimit(RLIMIT_FSIZE, &saved);
    return result;
  }

  // A white picture to load first, so that what the next load leaves alone shows.
  QString White() {
    const QString path = InApp("white.bmp");
    if (!QFile::exists(path)) WriteSolid(path, 64, 64, Qt::white);
    return path;
  }

  struct Variant {
    const char* name;
    QByteArray bytes;
    bool loads;  // whole, piece k in cell k; otherwise refused and nothing changes
  };
  // Each variant written as a file of this name and loaded over a white picture; kept, a
  // variant that loads is kept as a bitmap and one that is refused leaves the kept file alone.
  void ExpectEachLoadsWholeOrChangesNothing(const std::vector<Variant>& variants, const char* name,
                                            bool keep) {
    for (const Variant& v : variants) {
      SCOPED_TRACE(v.name);
      ASSERT_TRUE(Load(White(), keep));
      const QImage before = GrabClient(f);
      const QByteArray keptBefore = Bytes(InApp("Dove.jpg"));
      WriteBytes(InApp(name), v.bytes);
      const bool loaded = Load(InApp(name), keep);
      EXPECT_EQ(loaded, v.loads);
      if (loaded != v.loads) continue;
      if (v.loads) {
        ExpectEachCellShowsItsPiece(f);
        if (keep) {
          EXPECT_TRUE(Bytes(InApp("Dove.jpg")).startsWith("BM"));
        }
      } else {
        EXPECT_EQ(GrabClient(f), before);
        if (keep) {
          EXPECT_EQ(Bytes(InApp("Dove.jpg")), keptBefore);
        }
      }
    }
  }
};

TEST_F(Pictures, EveryCommonVariantLoadsAndLandsCellByCell) {
  for (const char* file :
       {"cells-24bit.bmp", "cells-32bit.bmp", "cells-16bit.bmp", "cells-8bit.bmp",
        "cells-8bit-rle.bmp", "cells-8bit-rle-delta.bmp", "cells-4bit.bmp", "cells-4bit-rle.bmp",
        "cells-os2.bmp", "cells-os2-v2.bmp", "cells-baseline.jpg", "cells-progressive.jpg",
        "cells-cmyk.jpg", "cells.gif", "cells-animated.gif"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(Load(Fixture(file)));
    ExpectEachCellShowsItsPiece(f);
  }
  ASSERT_TRUE(Load(Fixture("cells-grey.jpg")));
  for (int k = 0; k < 16; ++k) {
    const int grey = qGray(CellColour(k).rgb());
    EXPECT_NEAR(qGray(CellCentre(f, k).rgb()), grey, 48) << "cell " << k;
  }
  // Two colours only, but a picture all the same.
  EXPECT_TRUE(Load(Fixture("cells-1bit.bmp")));
  // The transparent colour shows what lay under it.
  ASSERT_TRUE(Load(White()));
  ASSERT_TRUE(Load(Fixture("cells-transparent.gif")));
  EXPECT_EQ(CellCentre(f, 15), QColor(Qt::white));
  EXPECT_LE(Distance(CellCentre(f, 14), CellColour(14)), 3);
}

// Where the nth marker FF <code> stands. In entropy data an FF is always followed by 00 or a
// restart marker, so scans and end markers cannot be mistaken for picture data.
qsizetype MarkerAt(const QByteArray& jpeg, char code, int nth = 0) {
  qsizetype at = -1;
  for (int i = 0; i <= nth; ++i) at = jpeg.indexOf(QByteArray("\xFF") + code, at + 1);
  return at;
}
QByteArray Inserted(QByteArray bytes, qsizetype at, const QByteArray& what) {
  return bytes.insert(at, what);
}

TEST_F(Pictures, JpegsAsCamerasAndPhonesWriteThemLoadWholeAndDamagedOnesAreRefused) {
  const QByteArray baseline = Bytes(Fixture("cells-baseline.jpg"));
  const QByteArray progressive = Bytes(Fixture("cells-progressive.jpg"));
  const QByteArray arithmetic = Bytes(Fixture("cells-arithmetic.jpg"));
  const QByteArray restart = Bytes(Fixture("cells-restart.jpg"));
  const QByteArray multiscan = Bytes(Fixture("cells-multiscan.jpg"));
  QImage white(64, 64, QImage::Format_RGB32);
  white.fill(Qt::white);
  const qsizetype scan = MarkerAt(baseline, '\xDA');
  const qsizetype eoi = baseline.size() - 2;
  QByteArray jfif201 = baseline;
  jfif201[11] = 2, jfif201[12] = 1;
  QByteArray filled = Inserted(baseline, eoi, "\xFF\xFF\xFF");
  filled = Inserted(filled, scan, "\xFF\xFF");
  filled = Inserted(filled, MarkerAt(filled, '\xDB'), "\xFF");
  const std::vector<Variant> variants = {
      {"baseline", baseline, true},
      {"progressive", progressive, true},
      {"restart markers after every block", restart, true},
      {"arithmetic coding", arithmetic, true},
      {"4:1:1 subsampling", Bytes(Fixture("cells-411.jpg")), true},
      {"4:4:0 subsampling", Bytes(Fixture("cells-440.jpg")), true},
      {"an EXIF thumbnail with markers of its own", Bytes(Fixture("cells-exif-thumbnail.jpg")),
       true},
      {"an ICC profile", Bytes(Fixture("cells-icc.jpg")), true},
      {"one scan for each colour component", multiscan, true},
      {"JFIF revision 2.01", jfif201, true},
      {"no end-of-image marker", baseline.left(eoi), true},
      {"progressive, no end-of-image marker", progressive.left(progressive.size() - 2), true},
      {"one scan per component, no end-of-image marker", multiscan.left(multiscan.size() - 2),
       true},
      {"restart markers, no end-of-image marker", restart.left(restart.size() - 2), true},
      {"extraneous bytes before the end-of-image marker",
       Inserted(baseline, eoi, QByteArray(16, 0x17)), true},
      {"extraneous bytes between header segments",
       Inserted(baseline, MarkerAt(baseline, '\xDB'), QByteArray(2, 0)), true},
      {"fill bytes before markers", filled, true},
      {"a phone's video appended after the picture",
       baseline +
           QByteArray("\x00\x00\x00\x18"
                      "ftypmp42",
                      12) +
           QByteArray(3000, '\x5A'),
       true},
      {"two pictures in one file: the first is shown", baseline + Encoded(white, "JPEG"), true},
      {"cut in the middle of the scan", baseline.left(scan + (eoi - scan) / 2), false},
      {"scan data ends before the last row, end marker present",
       baseline.left(scan + (eoi - scan) / 2) + "\xFF\xD9", false},
      {"progressive, cut before its last scan", progressive.left(MarkerAt(progressive, '\xDA', 9)),
       false},
      {"progressive, cut after its first scan", progressive.left(MarkerAt(progressive, '\xDA', 1)),
       false},
      {"one scan per component, cut before the last",
       multiscan.left(MarkerAt(multiscan, '\xDA', 2)), false},
      {"restart markers, cut in the middle", restart.left(restart.size() / 2), false},
      {"arithmetic coding, cut in the middle", arithmetic.left(arithmetic.size() * 2 / 3), false},
      // Arithmetic-coded data may end without its last bytes by design: without the end
      // marker a cut file cannot be told from a whole one.
      {"arithmetic coding, no end-of-image marker", arithmetic.left(arithmetic.size() - 2), false},
  };
  ASSERT_GT(MarkerAt(progressive, '\xDA', 9), 0) << "the progressive fixture has ten scans";
  ExpectEachLoadsWholeOrChangesNothing(variants, "variant.jpg", false);
}

void PutBe32(QByteArray& d, qsizetype at, quint32 v) {
  for (int i = 0; i < 4; ++i) d[at + i] = char(v >> (24 - 8 * i));
}
void PutLe(QByteArray& d, qsizetype at, quint32 v, int bytes) {
  for (int i = 0; i < bytes; ++i) d[at + i] = char(v >> (8 * i));
}
quint32 Le(const QByteArray& d, qsizetype at, int bytes) {
  quint32 v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | quint8(d[at + i]);
  return v;
}
quint32 Crc32(const QByteArray& d) {
  quint32 crc = 0xFFFFFFFF;
  for (char c : d) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Each file format's header made to claim another size, w x h, over a body coded at
// FixtureSide x FixtureSide.
QByteArray HeifClaiming(QByteArray d, quint32 w, quint32 h) {
  const qsizetype at = d.indexOf("ispe") + 8;  // past the version and flags
  PutBe32(d, at, w);
  PutBe32(d, at + 4, h);
  return d;
}
QByteArray PngClaiming(QByteArray d, quint32 w, quint32 h) {
  const qsizetype at = d.indexOf("IHDR");
  PutBe32(d, at + 4, w);
  PutBe32(d, at + 8, h);
  PutBe32(d, at + 17, Crc32(d.mid(at, 17)));  // a valid header, only its numbers lie
  return d;
}
QByteArray TiffClaiming(QByteArray d, quint32 w, quint32 h) {
  const qsizetype ifd = Le(d, 4, 4);
  for (quint32 i = 0, n = Le(d, ifd, 2); i < n; ++i) {
    const qsizetype entry = ifd + 2 + 12 * i;
    const quint32 tag = Le(d, entry, 2), type = Le(d, entry + 2, 2);
    if (tag == 256 || tag == 257) PutLe(d, entry + 8, tag == 256 ? w : h, type == 3 ? 2 : 4);
  }
  return d;
}
// A lossy WebP's frame header holds its size; an extended file's canvas can claim more.
QByteArray WebpClaiming(QByteArray d, quint32 w, quint32 h) {
  const qsizetype frame = d.indexOf("VP8 ") + 8;
  PutLe(d, frame + 6, w, 2);
  PutLe(d, frame + 8, h, 2);
  return d;
}
QByteArray WebpCanvas(QByteArray d, quint32 w, quint32 h) {
  QByteArray chunk("VP8X\x0A\0\0\0\0\0\0\0", 12);
  chunk.append(QByteArray(6, 0));
  PutLe(chunk, 12, w - 1, 3);
  PutLe(chunk, 15, h - 1, 3);
  d.insert(12, chunk);
  PutLe(d, 4, Le(d, 4, 4) + quint32(chunk.size()), 4);
  return d;
}

TEST_F(Pictures, EveryPictureAPlayerHasLoadsUprightAndABrokenOneIsRefused) {
  auto fixture = [](const char* name) { return Bytes(Fixture(name)); };
  const QByteArray png = fixture("cells.png"), webp = fixture("cells.webp"),
                   tiff = fixture("cells.tif"), heic = fixture("cells.heic"),
                   avif = fixture("cells.avif");
  // A variant that loads shows upright.
  const std::vector<Variant> variants = {
      {"PNG", png, true},
      {"PNG cut short", png.left(png.size() / 2), false},
      {"PNG whose header claims 128 x 128", PngClaiming(png, 128, 128), false},
      {"PNG over the size limit", PngClaiming(png, 16384, 16385), false},
      {"WebP", webp, true},
      {"WebP, lossless", fixture("cells-lossless.webp"), true},
      {"WebP cut short", webp.left(webp.size() / 2), false},
      {"WebP whose frame claims 128 x 128", WebpClaiming(webp, 128, 128), false},
      {"WebP whose canvas is over the size limit", WebpCanvas(webp, 16384, 16385), false},
      {"TIFF", tiff, true},
      {"TIFF, uncompressed with alpha", fixture("cells-rgba.tif"), true},
      {"TIFF stored turned, with its orientation tag", fixture("cells-orientation.tif"), true},
      {"TIFF cut short", tiff.left(tiff.size() / 2), false},
      {"TIFF whose header claims 128 x 128", TiffClaiming(tiff, 128, 128), false},
      {"TIFF over the size limit", TiffClaiming(tiff, 16384, 16385), false},
      {"HEIC", heic, true},
      {"HEIC, 10 bits", fixture("cells-10bit.heic"), true},
      {"HEIC stored turned, with its rotation", fixture("cells-rotated.heic"), true},
      {"HEIC stored mirrored, with its mirror", fixture("cells-mirrored.heic"), true},
      {"HEIC cut short", heic.left(heic.size() * 3 / 4), false},
      {"HEIC whose header claims 32 x 32", HeifClaiming(heic, 32, 32), false},
      {"HEIC whose header claims 128 x 128", HeifClaiming(heic, 128, 128), false},
      {"HEIC over the size limit", HeifClaiming(heic, 16384, 16385), false},
      {"AVIF", avif, true},
      {"AVIF, 10 bits", fixture("cells-10bit.avif"), true},
      {"AVIF stored turned, with its rotation", fixture("cells-rotated.avif"), true},
      {"AVIF cut short", avif.left(avif.size() * 3 / 4), false},
      {"AVIF whose header claims 128 x 128", HeifClaiming(avif, 128, 128), false},
      {"AVIF over the size limit", HeifClaiming(avif, 16384, 16385), false},
      {"AVIF of 10 bits stored mirrored, as avifenc --imir writes it (libheif 1.15 cannot mirror "
       "it)",
       fixture("cells-mirrored-10bit.avif"), true},
      {"HEIC made of an overlay of one part", fixture("cells-overlay.heic"), true},
      {"TIFF, JPEG-compressed", fixture("cells-jpeg.tif"), true},
      // Made by tests/data/make-hostile.sh; each crashed, froze or fooled the game before.
      {"HEIC of 1 kB whose grid's canvas is 32767 x 32767 (13 GB before it was refused)",
       fixture("hostile/grid-canvas.heic"), false},
      {"AVIF whose grid's canvas is 32767 x 32767", fixture("hostile/grid-canvas.avif"), false},
      {"HEIC whose overlay's canvas is 32767 x 32767", fixture("hostile/overlay-canvas.heic"),
       false},
      {"HEIC whose overlay names a missing part (libheif's assertion: the game died)",
       fixture("hostile/overlay-missing-part.heic"), false},
      {"HEIC whose overlay names a part of no known kind (the same assertion)",
       fixture("hostile/overlay-unknown-part.heic"), false},
      {"HEIC whose grid's one tile covers a sixteenth of its canvas",
       fixture("hostile/grid-uncovered.heic"), false},
      {"TIFF listing 2 of the 8 strips its rows need (3072 pixels garbage, shown and kept)",
       fixture("hostile/two-of-eight-strips.tif"), false},
      {"JPEG-compressed TIFF with damaged JPEG data (shown and kept before)",
       fixture("hostile/jpeg-strip-damaged.tif"), false},
  };
  // Named as nothing in particular: the content decides.
  ExpectEachLoadsWholeOrChangesNothing(variants, "picture.dat", true);
  // A HEIC's alpha plane: the transparent cell shows what lay under it.
  ASSERT_TRUE(Load(White()));
  ASSERT_TRUE(Load(Fixture("cells-alpha.heic")));
  EXPECT_LE(Distance(CellCentre(f, 15), Qt::white), 3);
  EXPECT_EQ(NearestCell(CellCentre(f, 14)), 14);
}

// As phones write their photos: the checks of a grid's canvas and tiles let a whole one through.
TEST_F(Pictures, AGridOfFourTilesLoadsAsItsCanvas) {
  const rt::Picture grid = rt::LoadPicture(Fixture("cells-grid.heic").toStdString());
  EXPECT_EQ(grid.PixelWidth(), 128);
  EXPECT_EQ(grid.PixelHeight(), 128);
  EXPECT_TRUE(Load(Fixture("cells-grid.heic"), true));
}

TEST_F(Pictures, TheStartUpPictureGivesPieceKToCellKAndTileK) {
  GameFixture withPicture(true);
  withPicture.Start();
  frmPicturePuzzle& g = withPicture.main;
  EXPECT_TRUE(g.PictureLoaded);
  EXPECT_EQ(g.chkUsePic.Value(), 1);
  EXPECT_TRUE(g.mnuUsePictureInPuzzle.Checked());
  for (int k = 0; k < 16; ++k) {
    EXPECT_LE(Distance(CellCentre(g, k), CellColour(k)), 24) << "cell " << k;
    if (k < 15) {
      EXPECT_LE(Distance(TileCentre(g, k), CellColour(k)), 24) << "tile " << k;
    }
  }
}

TEST_F(Pictures, SmallPicturesPaintOnlyTheCellsTheirStepsReach) {
  // Sizes come in whole HIMETRIC, rounded half away from zero, as the platform reports them:
  // fractional ones put W or H one unit off for about one size in seven, and the step with it.
  struct Row {
    const char* name;
    int w, h;
    int himetricW, himetricH;
    int painted;  // cells 0 .. painted-1 get pieces, the rest keep what they showed
  };
  const std::vector<Row> rows = {
      {"two pixels high: 53 HIMETRIC, H 30, step 8, two rows", 100, 2, 2646, 53, 8},
      {"three pixels high: 79 HIMETRIC, H 45, step 11, three rows", 100, 3, 2646, 79, 12},
      {"four pixels high: 106 HIMETRIC, H 61, step 15, four rows", 100, 4, 2646, 106, 16},
      {"one pixel wide: 26 HIMETRIC, one column, k runs on down the rows", 1, 100, 26, 2646, 4},
      {"five by five: 132 HIMETRIC, W and H 75, sixteen pieces", 5, 5, 132, 132, 16},
      {"twelve pixels: 317.5 goes up to 318, H 182, step 46", 100, 12, 2646, 318, 16},
      {"fourteen pixels: 370 HIMETRIC, H 211, step 53", 14, 100, 370, 2646, 16},
      {"thirty-six pixels: 952.5 goes up to 953, not to the even 952", 36, 36, 953, 953, 16},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteSolid(InApp("before.bmp"), 64, 64, Qt::magenta);
    ASSERT_TRUE(Load(InApp("before.bmp")));
    WriteSolid(InApp("small.bmp"), r.w, r.h, Qt::darkGreen);
    const rt::Picture picture = rt::LoadPicture(InApp("small.bmp").toStdString());
    EXPECT_EQ(picture.Width(), r.himetricW);
    EXPECT_EQ(picture.Height(), r.himetricH);
    ASSERT_TRUE(Load(InApp("small.bmp")));
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(CellCentre(f, k), k < r.painted ? QColor(Qt::darkGreen) : QColor(Qt::magenta))
          << "cell " << k;
  }
}

TEST_F(Pictures, PiecesRunOnAcrossRowsWhenThereAreThreeColumns) {
  // Three pixels wide gives three columns: the first piece of the second row lands in cell 3.
  QImage rowsPicture(3, 100, QImage::Format_RGB32);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 3; ++x) rowsPicture.setPixelColor(x, y, CellColour(y / 25));
  rowsPicture.save(InApp("rows.bmp"));
  ASSERT_TRUE(Load(InApp("rows.bmp")));
  for (int k = 0; k < 12; ++k) EXPECT_EQ(CellCentre(f, k), CellColour(k / 3)) << "cell " << k;
  EXPECT_EQ(CellCentre(f, 12), Blank);
}

// A JPEG stored sideways, 64 x 32, red on the left and blue on the right, whose camera tag
// says turn it a quarter clockwise to show it upright. The tag's directory stands where the
// offset says: 8, right after the header, in a good file.
QByteArray SidewaysJpeg(const char* directoryAt = "00000008") {
  QImage stored(64, 32, QImage::Format_RGB32);
  stored.fill(Qt::blue);
  QPainter(&stored).fillRect(0, 0, 32, 32, Qt::red);
  QByteArray jpeg = Encoded(stored, "JPEG");
  jpeg.insert(2, QByteArray::fromHex(QByteArray("FFE10022"
                                                "457869660000"
                                                "4D4D002A") +
                                     directoryAt +
                                     "0001"
                                     "011200030000000100060000"
                                     "00000000"));
  return jpeg;
}

TEST_F(Pictures, APhotoIsCutUprightAsItsCameraTagSays) {
  // Turned, red is on top.
  WriteBytes(InApp("IMG_0042.JPG"), SidewaysJpeg());
  ASSERT_TRUE(Load(InApp("IMG_0042.JPG")));
  EXPECT_LE(Distance(CellCentre(f, 0), Qt::red), 30);
  EXPECT_LE(Distance(CellCentre(f, 3), Qt::red), 30);
  EXPECT_LE(Distance(CellCentre(f, 12), Qt::blue), 30);
  EXPECT_LE(Distance(CellCentre(f, 15), Qt::blue), 30);
}

TEST_F(Pictures, ACameraTagPointingOutsideItselfIsIgnored) {
  for (const char* offset : {"FFFFFFFE", "0000FFF0", "00000020"}) {
    SCOPED_TRACE(offset);
    WriteBytes(InApp("odd.jpg"), SidewaysJpeg(offset));
    ASSERT_TRUE(Load(InApp("odd.jpg")));
    // Not turned: red stays on the left.
    EXPECT_LE(Distance(CellCentre(f, 0), Qt::red), 30);
    EXPECT_LE(Distance(CellCentre(f, 3), Qt::blue), 30);
  }
}

TEST_F(Pictures, ABigPhotoIsAveragedNotSampled) {
  // One-pixel stripes of black and white: sampled, a piece shows stripes or a solid colour;
  // averaged, it shows grey.
  QImage stripes(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < 3000; ++y) {
    auto* line = reinterpret_cast<QRgb*>(stripes.scanLine(y));
    for (int x = 0; x < 4000; ++x) line[x] = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  }
  stripes.save(InApp("stripes.bmp"));
  ASSERT_TRUE(Load(InApp("stripes.bmp")));
  const QImage shot = GrabClient(f);
  const QPoint c = CenterOf(f.picImageShow(5));
  for (int dx = -10; dx <= 10; ++dx)
    EXPECT_NEAR(qGray(shot.pixel(c + QPoint(dx, 0))), 128, 4) << dx;
}

TEST_F(Pictures, BadFilesFailQuietlyAndChangeNothing) {
  WriteSolid(InApp("Dove.jpg"), 40, 40, Qt::yellow);
  const QByteArray defaultBefore = Bytes(InApp("Dove.jpg"));
  ASSERT_TRUE(Load(InApp("Dove.jpg")));
  const QImage cellsBefore = GrabClient(f);

  QImage photo(400, 300, QImage::Format_RGB32);
  photo.fill(Qt::cyan);
  for (int y = 0; y < 300; y += 7) QPainter(&photo).fillRect(0, y, 400, 3, Qt::darkRed);
  const QByteArray jpeg = Encoded(photo, "JPEG"), bmp = Encoded(photo, "BMP");
  const QByteArray gif = Bytes(Fixture("cells.gif"));
  // A bitmap header claiming 60000 x 60000 run-length coded pixels, and a GIF whose screen
  // is as large: each would want gigabytes.
  QByteArray hugeBmp = Bytes(Fixture("cells-8bit-rle.bmp"));
  for (int at : {18, 22}) {
    const quint32 v = 60000;
    hugeBmp.replace(at, 4, QByteArray(reinterpret_cast<const char*>(&v), 4));
  }
  QByteArray hugeGif = gif;
  hugeGif[6] = char(0x60), hugeGif[7] = char(0xEA), hugeGif[8] = char(0x60),
  hugeGif[9] = char(0xEA);

  WriteBytes(InApp("empty.jpg"), {});
  WriteBytes(InApp("garbage.jpg"), QByteArray(5000, 'x'));
  WriteBytes(InApp("notes.bmp"), "BM this is not a bitmap");
  WriteBytes(InApp("cut.jpg"), jpeg.left(jpeg.size() * 2 / 3));
  WriteBytes(InApp("cut.bmp"), bmp.left(bmp.size() * 2 / 3));
  WriteBytes(InApp("cut.gif"), gif.left(gif.size() * 2 / 3));
  WriteBytes(InApp("huge.bmp"), hugeBmp);
  WriteBytes(InApp("huge.gif"), hugeGif);
  QDir(game.AppDir()).mkdir("folder.jpg");
  ASSERT_EQ(mkfifo(InApp("fifo.jpg").toLocal8Bit().constData(), 0600), 0);

  for (const char* name :
       {"missing.jpg", "empty.jpg", "garbage.jpg", "notes.bmp", "cut.jpg", "cut.bmp", "cut.gif",
        "huge.bmp", "huge.gif", "folder.jpg", "fifo.jpg", "/dev/zero"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Load(name[0] == '/' ? QString(name) : InApp(name), true));
    EXPECT_TRUE(f.PictureLoaded);
    EXPECT_EQ(GrabClient(f), cellsBefore);
    EXPECT_EQ(Bytes(InApp("Dove.jpg")), defaultBefore);
  }
  EXPECT_TRUE(game.host.messages.empty());
}

// The kept layout is read as it is cut, long after it was opened: a file that another
// program has cut short or rewritten by then is an invalid picture, never a signal, and the
// cells keep what they showed.
TEST_F(Pictures, AKeptLayoutFileChangedAfterItWasTakenIsAnInvalidPictureWhenCut) {
  WriteSolid(InApp("kept.bmp"), 300, 200, Qt::darkGreen);
  rt::SavePicture(rt::LoadPicture(InApp("kept.bmp").toStdString()), InApp("own.bmp").toStdString());
  const QByteArray whole = Bytes(InApp("own.bmp"));
  ASSERT_TRUE(Load(InApp("kept.bmp")));
  struct Row {
    const char* name;
    std::function<void(const char*)> change;
  };
  const std::vector<Row> rows = {
      {"cut to half", [](const char* p) { truncate(p, KeptBitmapSize(300, 100)); }},
      {"cut to its header", [](const char* p) { truncate(p, BitmapHeader); }},
      {"emptied", [](const char* p) { truncate(p, 0); }},
      {"rewritten in place, as long as before",
       [&](const char* p) {
         QFile file(QString::fromLocal8Bit(p));
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         file.seek(BitmapHeader);
         file.write(QByteArray(600, '\x7f'));
       }},
      // As on a file system whose times count whole seconds, within one: size and time stay.
      {"rewritten in place, as long as before, its times as they were",
       [&](const char* p) {
         {
           QFile file(QString::fromLocal8Bit(p));
           ASSERT_TRUE(file.open(QIODevice::ReadWrite));
           file.seek(BitmapHeader);
           file.write(QByteArray(600, '\x7f'));
         }
         const timespec ago[2] = {{1600000000, 0}, {1600000000, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, p, ago, 0), 0);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteBytes(InApp("own.bmp"), whole);
    const QByteArray path = QFile::encodeName(InApp("own.bmp"));
    // Written long ago, as a kept picture is: a change now is a change of its time.
    const timespec ago[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), ago, 0), 0);
    const rt::Picture picture = rt::LoadPicture(path.toStdString());
    r.change(path.constData());
    try {
      f.picImageShow(5).PaintPicture(picture, 0, 0, CellTwips, CellTwips, 0, 0, 1000, 1000);
      ADD_FAILURE() << "no error";
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.Number(), rt::errInvalidPicture);
    }
    EXPECT_EQ(CellCentre(f, 5), QColor(Qt::darkGreen));
  }
}

// The decoder process replaced by one that misbehaves each way a crashed, hung or compromised
// decoder could: every way is an invalid picture, within the deadline, and changes nothing.
TEST_F(Pictures, ADecoderThatDiesHangsOrAnswersWronglyIsAnInvalidPicture) {
  const std::string real = rt::detail::DecoderProgram();
  struct Restore {
    std::string program;
    ~Restore() {
      rt::UsePictureDecoder(program);
      qunsetenv("TAVRO_FAKE_DECODER");
    }
  } restore{real};
  WriteCellPicture(InApp("cells.png"), 64, 64, "PNG");
  struct Row {
    const char* mode;
    bool loads;
  };
  const std::vector<Row> rows = {
      {"whole", true},  // the fake's one right answer: a 2 x 2 picture
      {"crash", false},
      {"exit", false},
      {"silent", false},  // never a word: the 5 s for the
                          // headers run out
      {"hang", false},    // declares 2 x 2 and stops: 5 s more
      {"garbage", false},
      {"too-large", false},
      {"short", false},
      {"long", false},
      {"no-pixels", false},
      {"descriptor", false},
      {"pixels-first", false},
      {"no-done", false},  // every pixel, and no word that the file was whole: 5 s
  };
  rt::UsePictureDecoder(TAVRO_FAKE_DECODER_PROGRAM);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    rt::UsePictureDecoder(real);
    ASSERT_TRUE(Load(White(), true));
    const QImage before = GrabClient(f);
    const QByteArray kept = Bytes(InApp("Dove.jpg"));
    rt::UsePictureDecoder(TAVRO_FAKE_DECODER_PROGRAM);
    qputenv("TAVRO_FAKE_DECODER", r.mode);
    EXPECT_EQ(Load(InApp("cells.png"), true), r.loads);
    if (!r.loads) {
      EXPECT_EQ(GrabClient(f), before);
      EXPECT_EQ(Bytes(InApp("Dove.jpg")), kept);
    }
  }
  // No decoder at all, as in a broken install.
  rt::UsePictureDecoder(InApp("no-such-decoder").toStdString());
  EXPECT_FALSE(Load(InApp("cells.png"), true));
  EXPECT_TRUE(game.host.messages.empty());
}

// Another program swaps a FIFO and a picture at the path again and again while the game loads
// it: each load ends, with the picture or refused, and none waits for a writer (before, 7 of 40
// loads blocked for good).
TEST_F(Pictures, APathSwappedBetweenAFifoAndAPictureNeverBlocksALoad) {
  WriteCellPicture(InApp("photo.jpg"), 64, 64, "JPEG");
  const QByteArray path = QFile::encodeName(InApp("swapped.jpg"));
  const QByteArray fifo = QFile::encodeName(InApp("fifo")), photo = QFile::encodeName(InApp("p"));
  const QByteArray original = QFile::encodeName(InApp("photo.jpg"));
  ASSERT_EQ(::link(original.constData(), path.constData()), 0);
  std::atomic<bool> done{false};
  std::atomic<int> swaps{0};
  // A link and a FIFO are made as quickly, so the path holds each about half the time.
  std::thread swapper([&] {
    for (int i = 0; !done; ++i) {
      const QByteArray& next = i % 2 ? photo : fifo;
      if (i % 2) ::link(original.constData(), next.constData());
      else ::mkfifo(next.constData(), 0600);
      ::rename(next.constData(), path.constData());
      ++swaps;
    }
  });
  while (swaps < 2) std::this_thread::yield();
  int loaded = 0;
  for (int round = 0; round < 40; ++round) loaded += Load(QFile::decodeName(path), false);
  done = true;
  swapper.join();
  std::printf("%d of 40 loads found the picture, the others a FIFO\n", loaded);
}

// One format's fixtures at a time, so that runs of the suite split among processes (memcheck's)
// share the formats out.
class CutShort : public Pictures, public ::testing::WithParamInterface<const char*> {};

TEST_P(CutShort, AFixtureIsRefusedOrShowsAndKeepsExactlyTheWholePicture) {
  // Memory the decoder never wrote must not reach the screen or the kept file: a cut file is
  // refused, unless what is missing decodes to nothing (an end marker, a GIF's trailer).
  const QStringList fixtures = QDir(Fixture("")).entryList({GetParam()}, QDir::Files);
  ASSERT_FALSE(fixtures.isEmpty());
  for (const QString& name : fixtures) {
    const QByteArray whole = Bytes(Fixture(name));
    ASSERT_TRUE(Load(White()));
    WriteBytes(InApp("whole"), whole);
    ASSERT_TRUE(Load(InApp("whole"), true)) << name.toStdString();
    const QImage shown = GrabClient(f);
    const QByteArray kept = Bytes(InApp("Dove.jpg"));
    const qsizetype n = whole.size();
    std::set<qsizetype> cuts = {
        1,         2,         6,         10,      13,     14,    18,    20,    26,    30,
        40,        54,        60,        100,     123,    200,   n / 8, n / 4, n / 3, n / 2,
        n * 2 / 3, n * 3 / 4, n * 7 / 8, n - 100, n - 20, n - 5, n - 3, n - 2, n - 1};
    for (qsizetype cut = 300; cut < n; cut += 997) cuts.insert(cut);
    for (qsizetype cut : cuts) {
      if (cut <= 0 || cut >= n) continue;
      SCOPED_TRACE(name.toStdString() + " cut to " + std::to_string(cut));
      ASSERT_TRUE(Load(White()));
      const QImage before = GrabClient(f);
      const QByteArray keptBefore = Bytes(InApp("Dove.jpg"));
      WriteBytes(InApp("cut"), whole.left(cut));
      if (Load(InApp("cut"), true)) {
        EXPECT_EQ(GrabClient(f), shown);
        EXPECT_EQ(Bytes(InApp("Dove.jpg")), kept);
      } else {
        EXPECT_EQ(GrabClient(f), before);
        EXPECT_EQ(Bytes(InApp("Dove.jpg")), keptBefore);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, CutShort,
                         ::testing::Values("*.bmp", "*.jpg", "*.gif", "*.png", "*.webp", "*.tif",
                                           "*.heic", "*.avif"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param + 2);
                         });

TEST_F(Pictures, APhotoOfFiftyFourMegapixelsLoads) {
  // Past Qt's default limit of 128 MiB for a decoded picture, within the game's.
  QImage photo(9000, 6000, QImage::Format_RGB32);
  photo.fill(QColor(30, 90, 160));
  ASSERT_TRUE(photo.save(InApp("big.jpg"), "JPEG", 80));
  photo = QImage();
  EXPECT_TRUE(Load(InApp("big.jpg")));
  EXPECT_LE(Distance(CellCentre(f, 9), QColor(30, 90, 160)), 4);
}

// A run-length bitmap of one colour that ends at once: a few bytes for any size.
QByteArray PlainBitmap(qint32 w, qint32 h, QColor colour) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("BM", 2);
  out << quint32(BitmapHeader + 4 + 2) << quint32(0) << quint32(BitmapHeader + 4);
  out << quint32(40) << w << h << quint16(1) << quint16(8) << quint32(1) << quint32(2)
      << quint32(3780) << quint32(3780) << quint32(1) << quint32(0);
  out << quint8(colour.blue()) << quint8(colour.green()) << quint8(colour.red()) << quint8(0);
  out << quint8(0) << quint8(1);
  return bytes;
}

TEST_F(Pictures, APictureAtTheSizeLimitIsKeptAndComesBackAndOneRowMoreIsRefused) {
  // 16384 x 16384 pixels, the most the game takes: kept as a bitmap of 805 MB, which the
  // next start must load like any other.
  WriteBytes(InApp("panorama.bmp"), PlainBitmap(16384, 16384, Qt::darkGreen));
  game.host.openAnswers.push_back(InApp("panorama.bmp").toStdString());
  ClickButton(f.cmdLoadPic);
  EXPECT_EQ(CellCentre(f, 5), QColor(Qt::darkGreen));
  const QFileInfo kept(InApp("Dove.jpg"));
  EXPECT_EQ(kept.size(), KeptBitmapSize(16384, 16384));
  {
    frmAbout about;
    frmPicturePuzzle next(about);
    next.Show();
    EXPECT_TRUE(next.PictureLoaded);
    EXPECT_EQ(next.chkUsePic.Value(), 1);
    EXPECT_EQ(CellCentre(next, 10), QColor(Qt::darkGreen));
    next.Unload();
  }
  WriteSolid(InApp("small.bmp"), 64, 64, Qt::magenta);
  ASSERT_TRUE(Load(InApp("small.bmp")));
  const QImage before = GrabClient(f);
  WriteBytes(InApp("wider.bmp"), PlainBitmap(16384, 16385, Qt::darkBlue));
  game.host.openAnswers.push_back(InApp("wider.bmp").toStdString());
  ClickButton(f.cmdLoadPic);
  EXPECT_EQ(GrabClient(f), before);
  EXPECT_EQ(QFileInfo(InApp("Dove.jpg")).lastModified(), kept.lastModified());
}

TEST_F(Pictures, AFailedLoadBeforeAnySuccessLeavesNoPictureLoaded) {
  EXPECT_FALSE(Load(InApp("missing.jpg")));
  EXPECT_FALSE(f.PictureLoaded);
  EXPECT_EQ(CellCentre(f, 0), Blank);
}

TEST_F(Pictures, AFailedWriteLeavesTheOldDefaultByteForByteAndTheTilesMatchTheCells) {
  WriteSolid(InApp("Dove.jpg"), 40, 40, Qt::yellow);
  const QByteArray before = Bytes(InApp("Dove.jpg"));
  ASSERT_TRUE(Load(InApp("Dove.jpg")));
  ChooseMenu(f.mnuUsePictureInPuzzle);  // the tiles wear the yellow picture
  ASSERT_EQ(TileCentre(f, 7), QColor(Qt::yellow));
  WriteSolid(InApp("new.bmp"), 200, 200, Qt::darkBlue);  // 120 kB as a bitmap
  const bool result = LoadWithWritesCutAt50KB(InApp("new.bmp"));
  EXPECT_FALSE(result);
  EXPECT_EQ(Bytes(InApp("Dove.jpg")), before);
  // The cut itself went through, as it comes before the write.
  EXPECT_TRUE(f.PictureLoaded);
  EXPECT_EQ(CellCentre(f, 7), QColor(Qt::darkBlue));
  // The board does not contradict the preview: the tiles wear what the cells now show.
  EXPECT_EQ(TileCentre(f, 7), QColor(Qt::darkBlue));
  EXPECT_EQ(f.chkUsePic.Value(), 1);
  EXPECT_EQ(QDir(game.AppDir()).entryList(QDir::Files), (QStringList{"Dove.jpg", "new.bmp"}));
}

TEST_F(Pictures, TheKeptPictureReplacesALinkAtItsNameAndNeverWritesThroughIt) {
  QTemporaryDir outside;
  const QString notes = outside.filePath("notes.txt");
  WriteBytes(notes, "the player's own notes\n");
  WriteSolid(InApp("new.bmp"), 40, 40, Qt::darkBlue);
  struct Row {
    const char* name;
    QString target;
  };
  const std::vector<Row> rows = {
      {"a link to a file elsewhere, which the start-up refused", notes},
      {"a dangling link into a folder that exists", outside.filePath("Dove.jpg")},
      {"a dangling link into a folder that does not", outside.filePath("pictures/Dove.jpg")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QFile::remove(InApp("Dove.jpg"));
    ASSERT_TRUE(QFile::link(r.target, InApp("Dove.jpg")));
    EXPECT_TRUE(Load(InApp("new.bmp"), true));
    const QFileInfo kept(InApp("Dove.jpg"));
    EXPECT_FALSE(kept.isSymLink());
    EXPECT_TRUE(Bytes(InApp("Dove.jpg")).startsWith("BM"));
    EXPECT_EQ(Bytes(notes), "the player's own notes\n");
    EXPECT_EQ(
        QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"notes.txt"});
    EXPECT_EQ(QDir(game.AppDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Dove.jpg", "new.bmp"}));
  }

  // A save that fails leaves the link as it was, and nothing beside it.
  QFile::remove(InApp("Dove.jpg"));
  ASSERT_TRUE(QFile::link(notes, InApp("Dove.jpg")));
  WriteSolid(InApp("new.bmp"), 200, 200, Qt::darkBlue);
  const bool result = LoadWithWritesCutAt50KB(InApp("new.bmp"));
  EXPECT_FALSE(result);
  EXPECT_EQ(QFileInfo(InApp("Dove.jpg")).symLinkTarget(), notes);
  EXPECT_EQ(Bytes(notes), "the player's own notes\n");
  EXPECT_EQ(QDir(game.AppDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"Dove.jpg", "new.bmp"}));
}

TEST_F(Pictures, AKillDuringTheSaveLeavesTheOldPictureOrTheNewOneWholeAndNothingBeside) {
  WriteSolid(InApp("Dove.jpg"), 40, 40, Qt::yellow);
  const QByteArray old = Bytes(InApp("Dove.jpg"));
  QTemporaryDir elsewhere;
  WriteSolid(elsewhere.filePath("big.bmp"), 3000, 2000, QColor(30, 90, 160));
  const rt::Picture big = rt::LoadPicture(elsewhere.filePath("big.bmp").toStdString());
  const qint64 whole = KeptBitmapSize(3000, 2000);
  // Fixed moments from the start of the save to past its end, so a failure can be replayed.
  for (int delayUs : {0, 200, 1000, 3000, 6000, 10000, 15000, 20000, 30000, 45000, 60000, 90000}) {
    SCOPED_TRACE(delayUs);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        rt::SavePicture(big, InApp("Dove.jpg").toStdString());
      } catch (...) {
      }
      _exit(0);
    }
    usleep(delayUs);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const QByteArray kept = Bytes(InApp("Dove.jpg"));
    EXPECT_TRUE(kept == old || (kept.size() == whole && kept.startsWith("BM")));
    EXPECT_EQ(QDir(game.AppDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Dove.jpg"});
    WriteBytes(InApp("Dove.jpg"), old);
  }
}

TEST_F(Pictures, TheKeptPictureKeepsTheModeOfTheFileItReplaces) {
  WriteSolid(InApp("Dove.jpg"), 40, 40, Qt::yellow);
  ASSERT_EQ(chmod(InApp("Dove.jpg").toLocal8Bit().constData(), 0640), 0);
  WriteSolid(InApp("new.bmp"), 40, 40, Qt::darkBlue);
  ASSERT_TRUE(Load(InApp("new.bmp"), true));
  struct stat kept {};
  ASSERT_EQ(stat(InApp("Dove.jpg").toLocal8Bit().constData(), &kept), 0);
  EXPECT_EQ(kept.st_mode & 07777, 0640u);
}

TEST_F(Pictures, APickedJpegIsKeptAsABitmapAndComesBackAtTheNextStart) {
  WriteCellPicture(InApp("holiday.jpg"), 120, 120, "JPEG");
  game.host.openAnswers.push_back(InApp("holiday.jpg").toStdString());
  ClickButton(f.cmdLoadPic);
  ASSERT_EQ(game.host.openRequests.size(), 1u);
  const rt::OpenFileRequest& asked = game.host.openRequests[0];
  EXPECT_EQ(asked.title, "Load Picture");
  ASSERT_EQ(asked.filters.size(), 4u);
  EXPECT_EQ(asked.filters[3].description, "All Picture Types");
  EXPECT_EQ(asked.fileName, "");
  const QByteArray kept = Bytes(InApp("Dove.jpg"));
  ASSERT_TRUE(kept.startsWith("BM"));
  EXPECT_EQ(int(kept[28]), 24);
  EXPECT_TRUE(f.PictureLoaded);
  // The check box was off (no default picture at start): the tiles stay numbered.
  EXPECT_EQ(f.chkUsePic.Value(), 0);
  EXPECT_NE(Distance(TileCentre(f, 5), CellColour(5)), 0);

  // The next pick starts from an empty name again; cancelling changes nothing.
  const QImage before = GrabClient(f);
  ClickButton(f.cmdLoadPic);
  EXPECT_EQ(game.host.openRequests[1].fileName, "");
  EXPECT_EQ(GrabClient(f), before);
  EXPECT_EQ(Bytes(InApp("Dove.jpg")), kept);

  frmAbout about;
  frmPicturePuzzle next(about);
  next.Show();
  EXPECT_TRUE(next.PictureLoaded);
  EXPECT_EQ(next.chkUsePic.Value(), 1);
  for (int k : {0, 5, 14})
    EXPECT_LE(Distance(TileCentre(next, k), CellColour(k)), 24) << "tile " << k;
  next.Unload();
}

TEST_F(Pictures, CheckBoxAndMenuMarkStayInStepAndSwitchTheFaces) {
  WriteCellPicture(InApp("p.bmp"), 64, 64);
  game.host.openAnswers.push_back(InApp("p.bmp").toStdString());
  ChooseMenu(f.mnuSelectPicture);
  auto picturesOnTiles = [&] { return Distance(TileCentre(f, 5), CellColour(5)) <= 3; };
  auto numbersOnTiles = [&] { return TileCentre(f, 5) == NumberFace; };
  ASSERT_TRUE(numbersOnTiles());  // still off after the failed start-up load

  struct Step {
    const char* name;
    std::function<void()> act;
    bool on;
  };
  const std::vector<Step> steps = {
      {"menu on", [&] { ChooseMenu(f.mnuUsePictureInPuzzle); }, true},
      {"box off", [&] { ClickButton(f.chkUsePic); }, false},
      {"box on", [&] { ClickButton(f.chkUsePic); }, true},
      {"menu off", [&] { ChooseMenu(f.mnuUsePictureInPuzzle); }, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(f.chkUsePic.Value(), s.on ? 1 : 0);
    EXPECT_EQ(f.mnuUsePictureInPuzzle.Checked(), s.on);
    EXPECT_TRUE(s.on ? picturesOnTiles() : numbersOnTiles());
  }
}

TEST_F(Pictures, WithNoPictureTheOptionTurnsOnButTheNumbersStay) {
  ChooseMenu(f.mnuUsePictureInPuzzle);
  EXPECT_EQ(f.chkUsePic.Value(), 1);
  EXPECT_TRUE(f.mnuUsePictureInPuzzle.Checked());
  EXPECT_EQ(TileCentre(f, 5), NumberFace);
}

TEST_F(Pictures, DuringAGameTheFacesChangeAndNoTileMoves) {
  ClickButton(f.cmdStart);
  const std::string board = BoardText(f);
  WriteCellPicture(InApp("p.bmp"), 64, 64);
  game.host.openAnswers.push_back(InApp("p.bmp").toStdString());
  ChooseMenu(f.mnuSelectPicture);
  ChooseMenu(f.mnuUsePictureInPuzzle);
  EXPECT_EQ(BoardText(f), board);
  EXPECT_EQ(f.lblMoveCount.Caption(), "0");
  EXPECT_LE(Distance(TileCentre(f, 5), CellColour(5)), 3) << "tile 5 wears piece 5 wherever it is";
}

// A drag from another program entering the window over the board, then its drop: whether the
// window took the entry, and the drop.
std::pair<bool, bool> DropOnWindow(rt::Form& form, const QMimeData& data) {
  // Through the window system's side of the window, as a real drag comes, which finds the
  // widget under the pointer that takes drops.
  QWindow* window = rt::testing::WindowOf(form)->windowHandle();
  const QPointF at = ClientToWindow(form, {100, 100});
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  if (!enter.isAccepted()) return {false, false};
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return {true, drop.isAccepted() && drop.dropAction() == Qt::CopyAction};
}

TEST_F(Pictures, OneDroppedFileLoadsAsIfPickedAndAnythingElseOrDuringAGameIsRefused) {
  WriteCellPicture(InApp("holiday.jpg"), 120, 120, "JPEG");
  WriteCellPicture(InApp("other.png"), 64, 64, "PNG");
  WriteBytes(InApp("notes.txt"), "not a picture");
  // Named in Latin-1, as an old camera card or archive names its files: not UTF-8.
  const QByteArray latin = QFile::encodeName(game.AppDir()) + "/caf\xe9.jpg";
  {
    const QByteArray bytes = Bytes(InApp("holiday.jpg"));
    const int fd = ::open(latin.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
  }
  auto latinFile = [&] {
    auto* data = new QMimeData;
    // As a file manager offers it: the link's bytes percent-encoded, which QUrl cannot hold.
    data->setData("text/uri-list", "file://" + latin.toPercentEncoding("/") + "\r\n");
    return data;
  };
  auto files = [](std::vector<QString> paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << (p.contains("://") ? QUrl(p) : QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
  };
  auto text = [] {
    auto* data = new QMimeData;
    data->setText("holiday.jpg");
    return data;
  };
  struct Row {
    const char* name;
    std::function<QMimeData*()> data;
    bool running;
    bool taken;  // the window takes the drag and its drop
    bool loads;  // and the picture is cut, kept and worn by the tiles
  };
  const std::vector<Row> rows = {
      {"one picture file", [&] { return files({InApp("holiday.jpg")}); }, false, true, true},
      {"one picture file whose name is not UTF-8", latinFile, false, true, true},
      {"one file that is no picture: taken, and it fails as quietly as in the dialog",
       [&] { return files({InApp("notes.txt")}); }, false, true, false},
      {"two picture files",
       [&] {
         return files({InApp("holiday.jpg"), InApp("other.png")});
       },
       false, false, false},
      {"a picture on the web", [&] { return files({"https://example.org/holiday.jpg"}); }, false,
       false, false},
      {"a local file and a web address",
       [&] {
         return files({InApp("holiday.jpg"), "https://example.org/a.jpg"});
       },
       false, false, false},
      {"text, not files", text, false, false, false},
      {"one picture file while a game runs", [&] { return files({InApp("holiday.jpg")}); }, true,
       false, false},
  };
  ChooseMenu(f.mnuUsePictureInPuzzle);  // picture faces, once there is a picture
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(Load(White(), true));
    PuzzleTestAccess::PaintTiles(f);
    if (r.running) ClickButton(f.cmdStart);
    const std::string board = BoardText(f);
    const QImage before = GrabClient(f);
    const QByteArray keptBefore = Bytes(InApp("Dove.jpg"));
    const std::unique_ptr<QMimeData> data(r.data());
    const auto [entered, dropped] = DropOnWindow(f, *data);
    EXPECT_EQ(entered, r.taken);
    EXPECT_EQ(dropped, r.taken);
    if (r.loads) {
      ExpectEachCellShowsItsPiece(f);
      for (int t : {0, 5, 14}) EXPECT_EQ(NearestCell(TileCentre(f, t)), t) << "tile " << t;
      EXPECT_NE(Bytes(InApp("Dove.jpg")), keptBefore);
      EXPECT_TRUE(Bytes(InApp("Dove.jpg")).startsWith("BM"));
    } else {
      EXPECT_EQ(GrabClient(f), before);
      EXPECT_EQ(Bytes(InApp("Dove.jpg")), keptBefore);
    }
    EXPECT_EQ(BoardText(f), board);
    if (r.running) ClickButton(f.cmdStop);
  }
  EXPECT_TRUE(game.host.messages.empty());
  EXPECT_TRUE(game.host.openRequests.empty());
}

TEST_F(Pictures, AFileOpenedWithTheGameLoadsAsIfPickedAfterTheSplashAndABadOneFailsQuietly) {
  WriteCellPicture(InApp("holiday.jpg"), 120, 120, "JPEG");
  WriteBytes(InApp("notes.txt"), "not a picture");
  ASSERT_TRUE(Load(White(), true));
  const QByteArray white = Bytes(InApp("Dove.jpg"));
  struct Row {
    const char* name;
    QString file;
    bool loads;
  };
  for (const Row& r : {Row{"a picture", InApp("holiday.jpg"), true},
                       Row{"no picture: the kept one comes back", InApp("notes.txt"), false},
                       Row{"a file that is not there", InApp("gone.png"), false}}) {
    SCOPED_TRACE(r.name);
    WriteBytes(InApp("Dove.jpg"), white);
    rt::testing::SetCommand(r.file.toStdString());
    game.host.modalForms.clear();
    frmAbout about;
    frmPicturePuzzle opened(about);
    opened.Show();
    rt::testing::SetCommand("");
    EXPECT_EQ(game.host.modalForms, std::vector<std::string>{"frmAbout"}) << "the splash first";
    EXPECT_TRUE(opened.PictureLoaded);
    EXPECT_EQ(opened.chkUsePic.Value(), 1);
    if (r.loads) {
      ExpectEachCellShowsItsPiece(opened);
      for (int t : {0, 5, 14}) EXPECT_EQ(NearestCell(TileCentre(opened, t)), t) << "tile " << t;
      EXPECT_NE(Bytes(InApp("Dove.jpg")), white);
      EXPECT_TRUE(Bytes(InApp("Dove.jpg")).startsWith("BM"));
    } else {
      for (int k : {0, 7, 15}) EXPECT_EQ(CellCentre(opened, k), QColor(Qt::white)) << "cell " << k;
      EXPECT_EQ(Bytes(InApp("Dove.jpg")), white);
    }
    EXPECT_TRUE(game.host.messages.empty());
    EXPECT_EQ(BoardText(opened), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
    opened.Unload();
  }
}

TEST_F(Pictures, TheDialogShowsEveryPictureNameAndCameraNamesInCapitals) {
  rt::SetHost(nullptr);  // the real dialog, on the offscreen screen
  QDir dir(game.AppDir());
  dir.mkdir("photos");
  for (const char* name :
       {"photos/IMG_0042.JPG", "photos/beach.jpeg", "photos/scan.jpe", "photos/web.jfif",
        "photos/logo.gif", "photos/icon.bmp", "photos/Screenshot.PNG", "photos/saved.webp",
        "photos/scan.tif", "photos/fax.TIFF", "photos/IMG_0043.HEIC", "photos/burst.heif",
        "photos/phone.avif"})
    WriteCellPicture(dir.filePath(name), 20, 20, "JPEG");
  WriteBytes(dir.filePath("photos/notes.txt"), "x");
  const std::map<std::string, std::string> expected = {
      {"Bitmap", "icon.bmp"},
      {"JPEG", "beach.jpeg IMG_0042.JPG scan.jpe web.jfif"},
      {"GIF", "logo.gif"},
      {"All Picture Types",
       "beach.jpeg burst.heif fax.TIFF icon.bmp IMG_0042.JPG IMG_0043.HEIC logo.gif phone.avif "
       "saved.webp scan.jpe scan.tif Screenshot.PNG web.jfif"}};
  std::map<std::string, std::string> listed;  // by the choice's description
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Load Picture");
    dialog->setDirectory(dir.filePath("photos"));
    auto* view = dialog->findChild<QListView*>("listView");
    auto names = [&] {
      QStringList shown;
      for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
        if (!view->isRowHidden(r))
          shown << view->model()->index(r, 0, view->rootIndex()).data().toString();
      shown.sort(Qt::CaseInsensitive);
      return shown.join(' ').toStdString();
    };
    for (const QString& choice : dialog->nameFilters()) {
      const std::string description = choice.left(choice.indexOf(" (")).toStdString();
      dialog->selectNameFilter(choice);
      // The listing follows the choice when the file system model has caught up.
      static_cast<void>(QTest::qWaitFor([&] { return names() == expected.at(description); }, 5000));
      listed[description] = names();
    }
    dialog->selectNameFilter(dialog->nameFilters().back());
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("IMG_0042.JPG");
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  ClickButton(f.cmdLoadPic);
  rt::SetHost(&game.host);
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(f.PictureLoaded);
  EXPECT_TRUE(Bytes(InApp("Dove.jpg")).startsWith("BM"));
}

TEST_F(Pictures, TheDialogsDetailColumnsAreWideEnoughForWhatTheyShow) {
  rt::SetHost(nullptr);
  QDir dir(game.AppDir());
  dir.mkdir("photos");
  WriteBytes(dir.filePath("photos/small.jpg"), QByteArray(1022, 'x'));
  WriteCellPicture(dir.filePath("photos/cells.jpg"), 20, 20, "JPEG");
  std::vector<std::pair<int, int>> widths;  // each column's width, and what its contents need
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setDirectory(dir.filePath("photos"));
    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    static_cast<void>(
        QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }, 5000));
    QTest::qWait(100);
    for (int column = 1; column < view->header()->count(); ++column)
      widths.emplace_back(view->header()->sectionSize(column),
                          std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                                   view->header()->sectionSizeHint(column)));
    dialog->reject();
  });
  ClickButton(f.cmdLoadPic);
  rt::SetHost(&game.host);
  ASSERT_EQ(widths.size(), 3u) << "size, type, date";
  for (const auto& [width, needed] : widths) EXPECT_GE(width, needed);
}

}  // namespace
