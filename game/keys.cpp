// Moves by the arrow keys: the tile beside the gap in the arrow's direction slides into it.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::Form_KeyDown(int& KeyCode, int Shift) {
  // Where the moving tile stands, seen from the gap: Left brings the one after the gap.
  int step;
  switch (KeyCode) {
    case rt::vbKeyLeft: step = 1; break;
    case rt::vbKeyRight: step = -1; break;
    case rt::vbKeyUp: step = 4; break;
    case rt::vbKeyDown: step = -4; break;
    default: return;
  }
  // The arrows belong to the board: a button or check box with the focus never gets them,
  // so they never move the focus.
  KeyCode = 0;
  // A key moves a tile exactly when a drop could: while the tiles can be dragged, which ends
  // with a stop or a win; and not while one is held.
  if (Shift != 0 || Dragging() || picImage(0).DragMode() != rt::vbAutomatic) return;
  int gap = 0;
  while (gap < 16 && IsHolderOccupied(gap)) ++gap;
  const int from = gap + step;
  if (gap > 15 || from < 0 || from > 15) return;
  // Indices one apart are neighbours across a row end too, as for a drag.
  for (int t = 0; t < 15; ++t) {
    if (!picImage(t).Tag().empty() && rt::Val(picImage(t).Tag()) == from) {
      picHolder_DragDrop(gap, picImage(t), 0, 0);
      return;
    }
  }
}
