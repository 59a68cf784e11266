// The fixed layout of the main window and the 4 x 4 grid that the board and preview share.
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::ArrangeControls() {
  SetWidth(6630);
  SetHeight(4475);
  for (int i = 0; i < 16; ++i) {
    picHolder(i).SetHeight(765);
    picHolder(i).SetWidth(765);
    picImageShow(i).SetHeight(765);
    picImageShow(i).SetWidth(765);
    if (i < 15) {
      picImage(i).SetHeight(765);
      picImage(i).SetWidth(765);
      // Tiles in front of every holder, so only the holder no tile stands on shows.
      picImage(i).ZOrder(rt::vbBringToFront);
    }
  }
  PositionGrid(1, 75, 75);
  PositionGrid(2, 75, 75);
  PositionGrid(3, 3375, 75);

  lblMoves.SetWidth(2265);
  lblMoves.SetHeight(315);
  lblMoves.SetLeft(75);
  lblMoves.SetTop(3300);
  // The value label overlaps its caption label by one pixel so their borders coincide.
  lblMoveCount.SetWidth(765);
  lblMoveCount.SetHeight(315);
  lblMoveCount.SetLeft(lblMoves.Width() + lblMoves.Left() - 15);
  lblMoveCount.SetTop(3300);
  lblDuration.SetWidth(2265);
  lblDuration.SetHeight(315);
  lblDuration.SetLeft(75);
  lblDuration.SetTop(3750);
  lblTime.SetWidth(765);
  lblTime.SetHeight(315);
  lblTime.SetLeft(lblDuration.Width() + lblDuration.Left() - 15);
  lblTime.SetTop(3750);

  picBtmPanel.SetHeight(700);
  struct Place {
    rt::Control& control;
    int width, height, left, top;
  };
  for (const Place& p :
       {Place{cmdStart, 1440, 315, 75, 75}, Place{cmdStop, 1440, 315, 1650, 75},
        Place{cmdLoadPic, 1815, 315, 3375, 75}, Place{cmdExit, 915, 315, 5475, 75},
        Place{chkDispLoadPic, 3015, 240, 150, 450}, Place{chkUsePic, 1815, 240, 3450, 450}}) {
    p.control.SetWidth(p.width);
    p.control.SetHeight(p.height);
    p.control.SetLeft(p.left);
    p.control.SetTop(p.top);
  }
}

void frmPicturePuzzle::PositionGrid(int kind, int left, int top) {
  auto cell = [&](int index) -> rt::PictureBox* {
    switch (kind) {
      case 1: return &picHolder(index);
      case 2: return &picImage(index);
      case 3: return &picImageShow(index);
      default: return nullptr;
    }
  };
  // A missing element (the sixteenth tile) is skipped and the walk goes on; any other
  // failure ends the placement where it stands.
  auto resumingMissing = [](auto step) {
    try {
      step();
    } catch (const rt::Error& e) {
      if (e.Number() != rt::errControlArrayElementMissing) throw;
    }
  };
  try {
    int index = 0;
    for (int y = top; y <= top + 2295; y += 750) {
      for (int x = left; x <= left + 2295; x += 750) {
        resumingMissing([&] {
          if (rt::PictureBox* c = cell(index)) c->SetLeft(x);
        });
        resumingMissing([&] {
          if (rt::PictureBox* c = cell(index)) c->SetTop(y);
        });
        ++index;
      }
    }
  } catch (const rt::Error&) {
  }
}
