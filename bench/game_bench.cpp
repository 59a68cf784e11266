// Start-up after the splash, one drag hover, one drop, and painting the tile faces.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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
