// The board model: each tile records in its Tag the holder it stands on.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::MoveTileToHolder(int t, int h) {
  // The place comes from the holder control itself, not from the grid's formula.
  picImage(t).SetTop(picHolder(h).Top());
  picImage(t).SetLeft(picHolder(h).Left());
  picImage(t).SetTag(rt::Str(h));
}

bool frmPicturePuzzle::IsHolderOccupied(int h) {
  // Val reads the empty text as 0, so an unplaced tile must not count as standing on holder 0.
  for (int i = 0; i < 15; ++i) {
    const std::string& record = picImage(i).Tag();
    if (!record.empty() && rt::Val(record) == h) return true;
  }
  return false;
}

bool frmPicturePuzzle::IsPuzzleSolved() {
  // Holder 15 needs no look: with tiles 0 to 14 at home it can only be the gap.
  for (int i = 0; i < 15; ++i)
    if (rt::Val(picImage(i).Tag()) != i) return false;
  return true;
}
