// Start-up after the splash, one drag hover, one drop, and painting the tile faces.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include "runtime/basic.h"
#include "runtime/qt_testing.h"
#include "runtime/testing.h"
#include "tests/support/harness.h"

namespace {

// From the splash closing to the main window on screen: layout, the default picture loaded
// and cut, the faces painted, the window shown and painted once.
void StartUp(benchmark::State& state) {
  QTemporaryDir dir;
  rt::testing::SetAppPath(dir.path().toStdString());
  if (state.range(0) == 0) {
    QFile::copy(TAVRO_ASSETS "/Dove.jpg", dir.filePath("Dove.jpg"));
    state.SetLabel("shipped picture, 600 x 600");
  } else {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < 3000; ++y) {
      auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
      for (int x = 0; x < 4000; ++x)
        line[x] = qRgb(x * 255 / 4000, y * 255 / 3000, 100 + int(noise.bounded(40u)));
    }
    photo.save(dir.filePath("Dove.jpg"), "JPEG", 90);
    state.SetLabel("12-megapixel picture");
  }
  ScriptedHost host;
  host.onModal = [](rt::Form& splash) { splash.Unload(); };
  for (auto _ : state) {
    frmAbout about;
    frmPicturePuzzle main(about);
    main.Load();
    main.Show();
    QWidget* window = rt::testing::WindowOf(main);
    window->repaint();
    QCoreApplication::processEvents();
    state.PauseTiming();
    main.Unload();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  rt::testing::SetAppPath("");
}
BENCHMARK(StartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class Running {
 public:
  Running() {
    game.Start();
    QTest::mouseRelease(rt::testing::WindowOf(game.main)->windowHandle(), Qt::LeftButton);
    ClickButton(game.main.cmdStart);  // the first deal: the gap is holder 5, tile 6 on holder 4
  }
  GameFixture game{true};
};

// One pointer move over the gap while dragging its neighbour: hit test, DragOver, the rule.
void DragHover(benchmark::State& state) {
  Running r;
  frmPicturePuzzle& f = r.game.main;
  Press(f, CenterOf(f.picHolder(4)));
  const QPoint gap = CenterOf(f.picHolder(5));
  int i = 0;
  for (auto _ : state) MoveTo(f, gap + QPoint(++i % 2, 0));
  Release(f, CenterOf(f.picHolder(4)));
}
BENCHMARK(DragHover)->Unit(benchmark::kMicrosecond);

// One whole move: press, a move into the gap, the drop with its count and win check; and back.
void DragDrop(benchmark::State& state) {
  Running r;
  frmPicturePuzzle& f = r.game.main;
  int from = 4, to = 5;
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
  f.chkUsePic.SetValue(int(state.range(0)));
  state.SetLabel(state.range(0) ? "picture faces" : "number faces");
  for (auto _ : state) PuzzleTestAccess::PaintTiles(f);
}
BENCHMARK(PaintTiles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
