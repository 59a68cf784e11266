// Moves by dragging: hovering where no move can go cancels the drag; a drop makes the move.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::picHolder_DragOver(int Index, rt::Control& Source, int, int,
                                          rt::DragOverState) {
  if (!rules::AreNeighbours(static_cast<int>(rt::Val(Source.Tag())), Index))
    Source.Drag(rt::vbCancel);
}

void frmPicturePuzzle::picImage_DragOver(int Index, rt::Control& Source, int, int,
                                         rt::DragOverState) {
  if (Source.Index() != Index) Source.Drag(rt::vbCancel);
}

void frmPicturePuzzle::Form_DragOver(rt::Control& Source, int, int, rt::DragOverState) {
  Source.Drag(rt::vbCancel);
}

void frmPicturePuzzle::picHolder_DragDrop(int Index, rt::Control& Source, int, int) {
  // Only the gap can be reached, and the hover over it has already judged the neighbour.
  MoveTileToHolder(Source.Index(), Index);
  lblMoveCount.SetCaption(rt::Str(rt::RoundHalfEven(rt::Val(lblMoveCount.Caption()) + 1)));
  DescribeBoard();
  // The focus follows the tile, so a screen reader says which one moved and where to.
  Source.SetFocus();
  if (IsPuzzleSolved()) {
    SetTileDragMode(rt::vbManual);
    tmrDuration.SetEnabled(false);
    rt::MsgBox(rt::Tr("frmPicturePuzzle", "You Have Won the Game!!!"), rt::vbOKOnly,
               rt::Tr("frmPicturePuzzle", "Congratulations!!!"));
  }
}
