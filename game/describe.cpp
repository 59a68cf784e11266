// What a screen reader hears of the board and the preview: where each tile stands, where the
// gap is, which piece of the picture each cell shows; and what a start or a stop changed.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

namespace {
std::string Where(int h) {
  return rt::Arg(rt::Tr("frmPicturePuzzle", "Row %1, column %2"),
                 {rt::Str(h / 4 + 1), rt::Str(h % 4 + 1)});
}
}  // namespace

void frmPicturePuzzle::DescribeBoard() {
  // Read from the screen, not from the records, which a stop leaves behind.
  const rules::Screen screen = ShownBoard();
  for (int h = 0; h < rules::Places; ++h) {
    for (int t = 0; t < rules::Tiles; ++t)
      if (rules::PlaceShowing(screen, t) == h) picImage(t).SetAccessibleDescription(Where(h));
    // A holder under a tile, reached by Tab, speaks as the tile on it.
    picHolder(h).SetAccessibleName(
        rules::TileShownOn(screen, h) ? "" : rt::Tr("frmPicturePuzzle", "Empty place"));
    picHolder(h).SetAccessibleDescription(Where(h));
  }
}

void frmPicturePuzzle::DescribePreview() {
  for (int i = 0; i < 16; ++i)
    picImageShow(i).SetAccessibleName(
        PictureLoaded ? rt::Arg(rt::Tr("frmPicturePuzzle", "Picture piece, %1"), {Where(i)})
                      : rt::Tr("frmPicturePuzzle", "Blank"));
}

void frmPicturePuzzle::AnnounceGame(bool started) {
  if (!started) {
    Announce(rt::Tr("frmPicturePuzzle", "Game stopped"));
    return;
  }
  Announce(rt::Arg(rt::Tr("frmPicturePuzzle", "Game started, gap at %1"),
                   {Where(rules::GapOf(TileRecords()))}));
}
