// Start-up after the splash, one drag hover, one drop, and painting the tile faces.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/memory.h"
#include "runtime/basic.h"
#include "runtime/picture.h"
#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"

namespace {

// The default pictures a start-up may find: the shipped one, and a photo the game kept as a
// 24-bit bitmap after a player loaded it (12 and 48 megapixels).
const char* const StartUpLabels[] = {"shipped picture, 600 x 600", "kept 12-megapixel bitmap",
                                     "kept 48-megapixel bitmap", "12-megapixel JPEG put there"};

QString StartUpPicture(int kind) {
  static QTemporaryDir pictures;
  const QString path = pictures.filePath(QString("dove-%1").arg(kind));
  if (QFile::exists(path)) return path;
  if (kind == 0) {
    QFile::copy(TAVRO_ASSETS "/Dove.jpg", path);
    return path;
  }
  const int w = kind == 2 ? 8000 : 4000, h = kind == 2 ? 6000 : 3000;
  QImage photo(w, h, QImage::Format_RGB32);
  QRandomGenerator noise(7);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRgb(x * 255 / w, y * 255 / h, 100 + int(noise.bounded(40u)));
  }
  if (kind == 3) {
    photo.save(path, "JPEG", 90);
  } else {
    // Written the way the game keeps a picture.
    QTemporaryDir dir;
    photo.save(dir.filePath("photo.bmp"), "BMP");
    photo = QImage();
    rt::SavePicture(rt::LoadPicture(dir.filePath("photo.bmp").toStdString()), path.toStdString());
  }
  return path;
}

// From the splash closing to the main window on screen: layout, the default picture loaded
// and cut, the faces painted, the window shown and painted once. Seconds.
double StartOnce(const QTemporaryDir& dir) {
  using Clock = std::chrono::steady_clock;
  ScriptedHost host;
  host.onModal = [](rt::Form& splash) { splash.Unload(); };
  rt::testing::SetAppPath(dir.path().toStdString());
  const auto t0 = Clock::now();
  double seconds = 0;
  {
    frmAbout about;
    frmPicturePuzzle main(about);
    main.Load();
    main.Show();
    QWidget* window = rt::testing::WindowOf(main);
    window->repaint();
    QCoreApplication::processEvents();
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!main.PictureLoaded) seconds = -1;
    main.Unload();
    QCoreApplication::processEvents();
  }
  // Windows closed by Unload are deleted later: without this they pile up, and every later
  // start walks a longer list of top-level widgets.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  rt::testing::SetAppPath("");
  return seconds;
}

QTemporaryDir* StartUpFolder(int kind) {
  auto* dir = new QTemporaryDir;
  QFile::copy(StartUpPicture(kind), dir->filePath("Dove.jpg"));
  return dir;
}

void StartUp(benchmark::State& state) {
  const int kind = int(state.range(0));
  std::unique_ptr<QTemporaryDir> dir(StartUpFolder(kind));
  state.SetLabel(StartUpLabels[kind]);
  StartOnce(*dir);  // the page cache holds the file, as at any later start
  double rise = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long before = Resident("VmRSS:");
    ResetPeak();
    state.ResumeTiming();
    const double s = StartOnce(*dir);
    state.PauseTiming();
    if (s < 0) state.SkipWithError("the picture did not load");
    rise = std::max(rise, double(Resident("VmHWM:") - before));
    state.ResumeTiming();
  }
  // Against the decoded picture's own pixels at four bytes each.
  const double pixels = kind == 0 ? 600.0 * 600 : kind == 2 ? 8000.0 * 6000 : 4000.0 * 3000;
  state.counters["peak_over_picture"] = rise * 1024 / (pixels * 4);
}
BENCHMARK(StartUp)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The start-up goals are ratios to the start with the shipped picture, each set timed back to
// back in every iteration, as this machine's speed drifts from minute to minute.
void StartUpRatios(benchmark::State& state) {
  std::unique_ptr<QTemporaryDir> dirs[4];
  for (int k = 0; k < 4; ++k) {
    dirs[k].reset(StartUpFolder(k));
    StartOnce(*dirs[k]);
  }
  double sum[4] = {};
  for (auto _ : state) {
    double total = 0;
    for (int k = 0; k < 4; ++k) {
      const double s = StartOnce(*dirs[k]);
      if (s < 0) state.SkipWithError("a picture did not load");
      sum[k] += s;
      total += s;
    }
    state.SetIterationTime(total);
  }
  const double n = double(state.iterations());
  state.counters["shipped_ms"] = sum[0] / n * 1000;
  state.counters["kept12_ms"] = sum[1] / n * 1000;
  state.counters["kept48_ms"] = sum[2] / n * 1000;
  state.counters["jpeg12_ms"] = sum[3] / n * 1000;
  state.counters["kept12_over_shipped"] = sum[1] / sum[0];
  state.counters["kept48_over_shipped"] = sum[2] / sum[0];
  state.counters["jpeg12_over_shipped"] = sum[3] / sum[0];
}
BENCHMARK(StartUpRatios)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Drops a file's pages from the page cache, as after a reboot; written out first, as pages
// still to be written stay.
void DropCached(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// The whole file read into one buffer that is used again, as a program that only reads it
// would: seconds, or -1 when it cannot be read.
double ReadWhole(const QString& path, std::vector<char>& buffer) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  off_t at = 0;
  ssize_t got = 0;
  while ((got = ::pread(fd, buffer.data(), buffer.size(), at)) > 0) at += got;
  ::close(fd);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return got < 0 ? -1 : seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A start from a kept bitmap against its limit: the start with the shipped picture plus a
// plain read of the kept file, warm (the file in the page cache) and cold (its pages dropped
// before each read of it). Each round times the three back to back, in turn the kept start
// first and last, and takes its own ratio: this machine's speed drifts from minute to minute.
void KeptStartUpAgainstRead(benchmark::State& state) {
  const int kind = int(state.range(0));
  const bool cold = state.range(1) != 0;
  state.SetLabel(std::string(StartUpLabels[kind]) + (cold ? ", cold" : ", warm"));
  std::unique_ptr<QTemporaryDir> shipped(StartUpFolder(0)), kept(StartUpFolder(kind));
  const QString file = kept->filePath("Dove.jpg");
  std::vector<char> buffer(1 << 20);
  StartOnce(*shipped);
  StartOnce(*kept);
  std::vector<double> ratios, keptMs, shippedMs, readMs, addedOverRead;
  for (auto _ : state) {
    double k = 0, s = 0, r = 0;
    auto keptStart = [&] {
      if (cold) DropCached(file);
      k = StartOnce(*kept);
    };
    auto limit = [&] {
      s = StartOnce(*shipped);
      if (cold) DropCached(file);
      r = ReadWhole(file, buffer);
    };
    if (ratios.size() % 2) {
      keptStart();
      limit();
    } else {
      limit();
      keptStart();
    }
    if (k < 0 || s < 0 || r < 0) {
      state.SkipWithError("a picture did not load");
      break;
    }
    state.SetIterationTime(k);
    ratios.push_back(k / (s + r));
    addedOverRead.push_back((k - s) / r);
    keptMs.push_back(k * 1000);
    shippedMs.push_back(s * 1000);
    readMs.push_back(r * 1000);
  }
  if (ratios.empty()) return;
  state.counters["ratio_median"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["kept_ms"] = Median(keptMs);
  state.counters["shipped_ms"] = Median(shippedMs);
  state.counters["read_ms"] = Median(readMs);
  // What the kept picture adds to a start, over what reading its file costs.
  state.counters["added_over_read"] = Median(addedOverRead);
}
BENCHMARK(KeptStartUpAgainstRead)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

class Running {
 public:
  Running() {
    game.Start();
    QTest::mouseRelease(rt::testing::WindowOf(game.main)->windowHandle(), Qt::LeftButton);
    ClickButton(game.main.cmdStart);  // the first deal, a tile beside its gap on every side
  }
  GameFixture game{true};
};

// One pointer move over the gap while dragging its neighbour: hit test, DragOver, the rule.
void DragHover(benchmark::State& state) {
  Running r;
  frmPicturePuzzle& f = r.game.main;
  Press(f, CenterOf(f.picHolder(FirstDealGap - 1)));
  const QPoint gap = CenterOf(f.picHolder(FirstDealGap));
  int i = 0;
  for (auto _ : state) MoveTo(f, gap + QPoint(++i % 2, 0));
  Release(f, CenterOf(f.picHolder(FirstDealGap - 1)));
}
BENCHMARK(DragHover)->Unit(benchmark::kMicrosecond);

// One whole move: press, a move into the gap, the drop with its count and win check; and back.
void DragDrop(benchmark::State& state) {
  Running r;
  frmPicturePuzzle& f = r.game.main;
  int from = FirstDealGap - 1, to = FirstDealGap;
  for (auto _ : state) {
    DragAlong(f, {CenterOf(f.picHolder(from)), CenterOf(f.picHolder(to))});
    std::swap(from, to);
  }
  if (f.lblMoveCount.Caption() == "0") state.SkipWithError("no move was made");
}
BENCHMARK(DragDrop)->Unit(benchmark::kMicrosecond);

void PaintTiles(benchmark::State& state) {
  Running r;
  frmPicturePuzzle& f = r.game.main;
  f.chkUsePic.SetValue(state.range(0) ? rt::vbChecked : rt::vbUnchecked);
  state.SetLabel(state.range(0) ? "picture faces" : "number faces");
  for (auto _ : state) PuzzleTestAccess::PaintTiles(f);
}
BENCHMARK(PaintTiles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
