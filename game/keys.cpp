// Moves by the arrow keys: the tile beside the gap in the arrow's direction slides into it; and
// the board read out by B.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::Form_KeyDown(int& KeyCode, int Shift) {
  if (KeyCode == rt::vbKeyB && Shift == 0) {
    ReadBoard();
    KeyCode = 0;
    return;
  }
  rules::Arrow arrow;
  switch (KeyCode) {
    case rt::vbKeyLeft: arrow = rules::Arrow::Left; break;
    case rt::vbKeyRight: arrow = rules::Arrow::Right; break;
    case rt::vbKeyUp: arrow = rules::Arrow::Up; break;
    case rt::vbKeyDown: arrow = rules::Arrow::Down; break;
    default: return;
  }
  // The arrows belong to the board: a button or check box with the focus never gets them,
  // so they never move the focus.
  KeyCode = 0;
  // A key moves a tile exactly when a drop could, and not while one is held.
  if (Shift != 0 || Dragging() || !TilesCanMove()) return;
  const rules::Records records = TileRecords();
  const int gap = rules::GapOf(records);
  const std::optional<int> from = rules::ArrowSource(gap, arrow);
  if (!from) return;
  if (const std::optional<int> t = rules::TileOn(records, *from))
    picHolder_DragDrop(gap, picImage(*t), 0, 0);
}
