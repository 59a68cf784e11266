// Resident memory over a session of picture loads: two hundred pictures of assorted sizes and
// kinds picked in the dialog one after another, in one process, as a player trying pictures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <vector>

#include "bench/memory.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

namespace {

// Photo-like pictures without the edges, so a JPEG compresses like a real one.
std::vector<QString> Pictures(const QTemporaryDir& dir) {
  struct Kind {
    int w, h;
    const char* format;
  };
  const Kind kinds[] = {{4000, 3000, "JPEG"}, {640, 480, "JPEG"},   {2592, 1944, "JPEG"},
                        {1600, 1200, "BMP"},  {1200, 1600, "JPEG"}, {3000, 2000, "JPEG"},
                        {800, 800, "JPEG"},   {2048, 1536, "BMP"}};
  std::vector<QString> paths;
  quint32 seed = 3;
  for (const Kind& k : kinds) {
    const QString path =
        dir.filePath(QString("%1x%2.%3").arg(k.w).arg(k.h).arg(QString(k.format).toLower()));
    PhotoLike({k.w, k.h}, {.seed = seed++, .bands = 1}).save(path, k.format, 90);
    paths.push_back(path);
  }
  return paths;
}

double Megabytes(long kb) { return kb / 1024.0; }

// The dialog opened and cancelled through the Load Picture button.
void CancelDialog(GameFixture& game) {
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog) QTimer::singleShot(20, dialog, &QDialog::reject);
  });
  ClickButton(game.main.cmdLoadPic);
}

// Each load through the dialog the player sees (Qt's own, on the offscreen screen), or straight
// from a path as the scripted host answers it; with 2, through the dialog and a hundred more
// dialogs cancelled between them, one after every second load.
void TwoHundredLoads(benchmark::State& state) {
  const bool throughDialog = state.range(0) >= 1;
  const bool cancelling = state.range(0) == 2;
  QTemporaryDir dir;
  const std::vector<QString> pictures = Pictures(dir);
  GameFixture game;
  game.Start();
  if (throughDialog) rt::SetHost(nullptr);
  double first = 0, sixtieth = 0, last = 0;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      const QString& path = pictures[i % pictures.size()];
      bool loaded = false;
      if (throughDialog) {
        QTimer::singleShot(0, [&] {
          auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
          if (!dialog) return;
          dialog->selectFile(path);
          QTimer::singleShot(20, dialog, &QDialog::accept);
        });
        ClickButton(game.main.cmdLoadPic);
        loaded = game.main.PictureLoaded && QFileInfo(path).exists();
      } else {
        loaded = PuzzleTestAccess::LoadPuzzlePicture(game.main, path.toStdString(), true);
        PuzzleTestAccess::PaintTiles(game.main);
      }
      if (!loaded) state.SkipWithError("a picture did not load");
      if (cancelling && i % 2 == 1) CancelDialog(game);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      const double now = Megabytes(Resident("VmRSS:"));
      if (i == 0) first = now;
      if (i == 59) sixtieth = now;
      last = now;
    }
  }
  rt::SetHost(&game.host);
  state.SetLabel(cancelling      ? "through the dialog, 100 more cancelled"
                 : throughDialog ? "through the dialog"
                                 : "from a path");
  state.counters["first_MB"] = first;
  state.counters["after_60_MB"] = sixtieth;
  state.counters["after_200_MB"] = last;
  state.counters["growth_MB"] = last - first;
  // What the allocator still holds freed: the part a trim would give back.
  const struct mallinfo2 info = mallinfo2();
  state.counters["heap_free_MB"] = info.fordblks / 1048576.0;
  malloc_trim(0);
  state.counters["after_trim_MB"] = Megabytes(Resident("VmRSS:"));
}
BENCHMARK(TwoHundredLoads)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The dialog opened and cancelled a hundred times: what each dialog leaves behind, with no
// picture's memory in the way.
void HundredCancelledDialogs(benchmark::State& state) {
  GameFixture game;
  game.Start();
  rt::SetHost(nullptr);
  double first = 0, last = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      CancelDialog(game);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      const double now = Megabytes(Resident("VmRSS:"));
      if (i == 0) first = now;
      last = now;
    }
  }
  rt::SetHost(&game.host);
  state.counters["first_MB"] = first;
  state.counters["after_100_MB"] = last;
  state.counters["per_dialog_KB"] = (last - first) * 1024 / 99;
}
BENCHMARK(HundredCancelledDialogs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
