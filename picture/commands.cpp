// The player's picture commands: pick a picture, and switch between picture and number faces.
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::cmdLoadPic_Click() {
  // Never propose the previous file: an empty name after the dialog means it was cancelled.
  cdgOpen.FileName.clear();
  cdgOpen.ShowOpen();
  if (cdgOpen.FileName.empty()) return;
  if (LoadPuzzlePicture(cdgOpen.FileName, true)) PaintTiles();
}

void frmPicturePuzzle::mnuSelectPicture_Click() { cmdLoadPic_Click(); }

void frmPicturePuzzle::chkUsePic_Click() {
  mnuUsePictureInPuzzle.SetChecked(chkUsePic.Value() == rt::vbChecked);
  PaintTiles();
}

void frmPicturePuzzle::mnuUsePictureInPuzzle_Click() {
  // The value change raises chkUsePic_Click, which sets the mark again and repaints.
  if (mnuUsePictureInPuzzle.Checked()) {
    mnuUsePictureInPuzzle.SetChecked(false);
    chkUsePic.SetValue(rt::vbUnchecked);
  } else {
    mnuUsePictureInPuzzle.SetChecked(true);
    chkUsePic.SetValue(rt::vbChecked);
  }
}
