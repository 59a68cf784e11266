// Arbitrary bytes as a picture file, through the main window's own loading, cutting and save.
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>

#include "runtime/app.h"
#include "runtime/internal/heif.h"
#include "runtime/picture.h"
#include "tests/support/harness.h"

namespace {
// Alive until the process ends: destroyed at exit, they would outlive Qt's own statics.
rt::Application* app;
GameFixture* game;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The save syncs its file to disk; in memory that costs nothing and the runs stay quick.
  if (QDir("/dev/shm").exists()) setenv("TMPDIR", "/dev/shm", 1);
  UsePrivateHome();
  app = new rt::Application(*argc, *argv);
  QuietOffscreenWarnings();
  // The game's own limits, as rt::Application sets them: the fuzzer explores what a player
  // can reach, pictures up to the largest the game takes included.
  game = new GameFixture();
  game->Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = game->appDir.filePath("input");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  // A picture the game takes that is larger than 16 megapixels costs minutes under the
  // sanitizers (decoded, cut, kept as up to a gigabyte and read back) and would starve the
  // search. It runs the same code as a smaller one, and the picture tests load and keep one at
  // the size limit; headers claiming more than the limit still go through, to be refused.
  QSize claimed = QImageReader(path).size();
  if (!claimed.isValid())
    rt::detail::HeifSize(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)),
        rt::MaxPicturePixels, claimed);
  const long long pixels = (long long)claimed.width() * std::abs(claimed.height());
  if (pixels > (1LL << 24) && pixels <= rt::MaxPicturePixels) return 0;
  // As at start-up (a JPEG may be decoded smaller), then as through the dialog.
  PuzzleTestAccess::LoadPuzzlePicture(game->main, path.toStdString(), false);
  if (PuzzleTestAccess::LoadPuzzlePicture(game->main, path.toStdString(), true)) {
    // What was kept must load again: the save may not write a file it cannot read.
    if (!PuzzleTestAccess::LoadPuzzlePicture(
            game->main, game->appDir.filePath("Dove.jpg").toStdString(), false))
      std::abort();
    PuzzleTestAccess::PaintTiles(game->main);
  }
  return 0;
}
