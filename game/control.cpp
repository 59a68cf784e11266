// Starting, restarting and stopping a game; the running and stopped layouts; the clock.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::cmdStart_Click() {
  ShuffleTiles();
  DescribeBoard();
  SetGameRunning(true);
  lblMoveCount.SetCaption("0");
  lblTime.SetCaption("0:00:00");
  // Taken after the deal, so the clock does not count the time spent dealing.
  GameStartTime = rt::Now();
  tmrDuration.SetEnabled(true);
  AnnounceGame(true);
}

void frmPicturePuzzle::cmdStop_Click() {
  tmrDuration.SetEnabled(false);
  SetGameRunning(false);
  // The tiles go home on screen only: their records keep the stopped game's holders, which
  // nothing reads until the next deal clears them. Counter and clock keep their last values.
  PositionGrid(Grid::Tiles, BoardLeft, BoardTop);
  DescribeBoard();
  AnnounceGame(false);
}

void frmPicturePuzzle::SetGameRunning(bool running) {
  cmdStop.SetVisible(running);
  cmdLoadPic.SetVisible(!running);
  chkUsePic.SetVisible(!running);
  if (running) {
    cmdStart.SetCaption(rt::Tr("frmPicturePuzzle", "&Restart Game"));
    SetHeight(RunningHeight);
    SetTileDragMode(rt::vbAutomatic);
    if (chkDispLoadPic.Value() == rt::vbUnchecked) SetWidth(NarrowWidth);
  } else {
    cmdStart.SetCaption(rt::Tr("frmPicturePuzzle", "&Start New Game"));
    SetHeight(StoppedHeight);
    SetTileDragMode(rt::vbManual);
    SetWidth(WideWidth);
  }
}

void frmPicturePuzzle::SetTileDragMode(rt::DragModeValue mode) {
  for (int i = 0; i < rules::Tiles; ++i) picImage(i).SetDragMode(mode);
}

void frmPicturePuzzle::tmrDuration_Timer() {
  // The time-of-day part of the difference: past 24 hours the clock starts again at 0:00:00.
  lblTime.SetCaption(rt::Format(rt::Now() - GameStartTime, "h:mm:ss"));
}
