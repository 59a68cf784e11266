// What a screen reader hears of the board and the preview: where each tile stands, where the
// gap is, which piece of the picture each cell shows; and what a start or a stop changed.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

namespace {
std::string Where(int h) { return "Row " + rt::Str(h / 4 + 1) + ", column " + rt::Str(h % 4 + 1); }
}  // namespace

void frmPicturePuzzle::DescribeBoard() {
  // Read from the screen, not from the records, which a stop leaves behind.
  for (int h = 0; h < 16; ++h) {
    int on = -1;
    for (int t = 0; t < 15; ++t) {
      if (picImage(t).Left() == picHolder(h).Left() && picImage(t).Top() == picHolder(h).Top()) {
        picImage(t).SetAccessibleDescription(Where(h));
        on = t;
      }
    }
    // A holder under a tile, reached by Tab, speaks as the tile on it.
    picHolder(h).SetAccessibleName(on < 0 ? "Empty place" : "");
    picHolder(h).SetAccessibleDescription(Where(h));
  }
}

void frmPicturePuzzle::DescribePreview() {
  for (int i = 0; i < 16; ++i)
    picImageShow(i).SetAccessibleName(PictureLoaded ? "Picture piece, " + Where(i) : "Blank");
}

void frmPicturePuzzle::AnnounceGame(bool started) {
  if (!started) {
    Announce("Game stopped");
    return;
  }
  int gap = 0;
  while (gap < 15 && IsHolderOccupied(gap)) ++gap;
  Announce("Game started, gap at " + Where(gap));
}
