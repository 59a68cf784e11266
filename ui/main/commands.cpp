// The remaining window commands: the display option, the menu marks that follow their
// check boxes, menu forwarding, and About.
#include "ui/about/frmAbout.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::chkDispLoadPic_Click() {
  // Outside a game the option only takes effect at the next start; box and mark may then
  // disagree, and each handler acts on its own control. The running layout, which a won game
  // keeps, is what the option sizes, so it asks the stop button, not whether tiles can move.
  if (!cmdStop.Visible()) return;
  if (chkDispLoadPic.Value() == rt::vbUnchecked) {
    SetWidth(NarrowWidth);
    mnuDisplayPictureDuringPlay.SetChecked(false);
  } else {
    SetWidth(WideWidth);
    mnuDisplayPictureDuringPlay.SetChecked(true);
  }
}

void frmPicturePuzzle::FlipOption(rt::Menu& mark, rt::CheckBox& box) {
  // The menu goes by its own mark, not by the box: the display box changes outside a game
  // without its mark, and then the value set here may be the one the box already has.
  if (mark.Checked()) {
    mark.SetChecked(false);
    box.SetValue(rt::vbUnchecked);
  } else {
    mark.SetChecked(true);
    box.SetValue(rt::vbChecked);
  }
}

void frmPicturePuzzle::mnuDisplayPictureDuringPlay_Click() {
  FlipOption(mnuDisplayPictureDuringPlay, chkDispLoadPic);
}

void frmPicturePuzzle::mnuNewGame_Click() { cmdStart_Click(); }

void frmPicturePuzzle::mnuStopGame_Click() { cmdStop_Click(); }

void frmPicturePuzzle::mnuAbout_Click() {
  // Asked for, its texts are read as it opens; the splash at start-up is only named.
  about_.SetReadOnOpening(true);
  about_.Show(rt::vbModal);
}
