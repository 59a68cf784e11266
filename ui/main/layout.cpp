// The fixed layout of the main window and the 4 x 4 grid that the board and preview share.
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::ArrangeControls() {
  SetWidth(WideWidth);
  SetHeight(StoppedHeight);
  for (int i = 0; i < rules::Places; ++i) {
    picHolder(i).SetHeight(CellSize);
    picHolder(i).SetWidth(CellSize);
    picImageShow(i).SetHeight(CellSize);
    picImageShow(i).SetWidth(CellSize);
    if (i < rules::Tiles) {
      picImage(i).SetHeight(CellSize);
      picImage(i).SetWidth(CellSize);
      // Tiles in front of every holder, so only the holder no tile stands on shows.
      picImage(i).ZOrder(rt::vbBringToFront);
    }
  }
  PositionGrid(Grid::Holders, BoardLeft, BoardTop);
  PositionGrid(Grid::Tiles, BoardLeft, BoardTop);
  PositionGrid(Grid::Preview, PreviewLeft, BoardTop);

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

void frmPicturePuzzle::PositionGrid(Grid kind, int left, int top) {
  auto cell = [&](int index) -> rt::PictureBox* {
    switch (kind) {
      case Grid::Holders: return &picHolder(index);
      case Grid::Tiles: return &picImage(index);
      case Grid::Preview: return &picImageShow(index);
    }
    return nullptr;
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
    for (int y = top; y < top + rules::Side * CellStep; y += CellStep) {
      for (int x = left; x < left + rules::Side * CellStep; x += CellStep) {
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
