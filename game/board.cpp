// The board model: each tile records in its Tag the holder it stands on; the rules read it here.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::MoveTileToHolder(int t, int h) {
  // The place comes from the holder control itself, not from the grid's formula.
  picImage(t).SetTop(picHolder(h).Top());
  picImage(t).SetLeft(picHolder(h).Left());
  picImage(t).SetTag(rt::Str(h));
}

rules::Records frmPicturePuzzle::TileRecords() {
  // Val reads the empty text as 0, so an unplaced tile must not read as standing on holder 0.
  rules::Records records;
  for (int i = 0; i < rules::Tiles; ++i) {
    const std::string& record = picImage(i).Tag();
    if (!record.empty()) records[i] = static_cast<int>(rt::Val(record));
  }
  return records;
}

rules::Screen frmPicturePuzzle::ShownBoard() {
  rules::Screen screen;
  for (int h = 0; h < rules::Places; ++h)
    screen.places[h] = {picHolder(h).Left(), picHolder(h).Top()};
  for (int t = 0; t < rules::Tiles; ++t) screen.tiles[t] = {picImage(t).Left(), picImage(t).Top()};
  return screen;
}

bool frmPicturePuzzle::TilesCanMove() {
  // The drag mode, not the stop button: a win keeps the running layout but ends the moves.
  return picImage(0).DragMode() == rt::vbAutomatic;
}

bool frmPicturePuzzle::IsHolderOccupied(int h) {
  return rules::TileOn(TileRecords(), h).has_value();
}

bool frmPicturePuzzle::IsPuzzleSolved() { return rules::IsSolved(TileRecords()); }
