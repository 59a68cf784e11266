// The player's picture commands: pick a picture or drop one on the window, and switch between
// picture and number faces.
#include "runtime/picture.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::cmdLoadPic_Click() {
  // Never propose the previous file: an empty name after the dialog means it was cancelled.
  cdgOpen.FileName.clear();
  // The decoder starts while the player looks for a file.
  rt::PrepareLoadPicture();
  cdgOpen.ShowOpen();
  if (cdgOpen.FileName.empty()) return;
  // The load holds the window for a moment: it starts once the window shows again without the
  // dialog's image over it.
  AfterRepaint([this, file = cdgOpen.FileName] { LoadChosenPicture(file); });
}

// What a picture the player chose comes to, from the dialog, a drop or the file manager's
// "Open With": loaded, cut, worn by the tiles and kept, or nothing at all when it fails.
void frmPicturePuzzle::LoadChosenPicture(const std::string& PicturePath) {
  LoadPuzzlePicture(PicturePath, true);
}

void frmPicturePuzzle::mnuSelectPicture_Click() { cmdLoadPic_Click(); }

void frmPicturePuzzle::chkUsePic_Click() {
  mnuUsePictureInPuzzle.SetChecked(chkUsePic.Value() == rt::vbChecked);
  PaintTiles();
}

void frmPicturePuzzle::mnuUsePictureInPuzzle_Click() {
  // The value change raises chkUsePic_Click, which sets the mark again and repaints.
  FlipOption(mnuUsePictureInPuzzle, chkUsePic);
}

// One file, and only while the game is stopped, when the dialog's button is there to pick one:
// a game under way keeps its picture unless the player asks through the menu.
bool frmPicturePuzzle::TakesDroppedPicture(const rt::DataObject& Data) {
  return cmdLoadPic.Visible() && Data.Files.size() == 1;
}

void frmPicturePuzzle::Form_OLEDragOver(const rt::DataObject& Data, int& Effect, int, int,
                                        rt::DragOverState) {
  if (!TakesDroppedPicture(Data)) Effect = rt::vbDropEffectNone;
  else rt::PrepareLoadPicture();
}

void frmPicturePuzzle::Form_OLEDragDrop(const rt::DataObject& Data, int& Effect, int, int) {
  if (!TakesDroppedPicture(Data)) {
    Effect = rt::vbDropEffectNone;
    return;
  }
  // As if picked in the dialog, failing as quietly.
  LoadChosenPicture(Data.Files.front());
}
