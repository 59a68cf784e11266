// The main window: the board, the preview, the bottom panel, the menus, and every procedure
// of the game. Its state lives in its controls; the procedures are filed by subsystem.
#pragma once

#include <string>

#include "game/rules.h"
#include "runtime/forms.h"
#include "runtime/host.h"

class frmAbout;

class frmPicturePuzzle final : public rt::Form {
 public:
  explicit frmPicturePuzzle(frmAbout& about);

  // The layout, in twips. The window's outer sizes: stopped, and running, taller so that the
  // counter and the clock show above the bottom panel; wide with the preview beside the
  // board, narrow without it.
  static constexpr int WideWidth = 6630;
  static constexpr int NarrowWidth = 3330;
  static constexpr int StoppedHeight = 4475;
  static constexpr int RunningHeight = 5480;
  // The 4 x 4 grid of the board and the preview: cells one step apart overlap by one pixel,
  // so that neighbours share their border.
  static constexpr int CellSize = 765;
  static constexpr int CellStep = 750;
  static constexpr int BoardLeft = 75;
  static constexpr int BoardTop = 75;
  static constexpr int PreviewLeft = 3375;
  // The three control arrays the grid places.
  enum class Grid { Holders = 1, Tiles = 2, Preview = 3 };

  // Controls, in creation order: it is also the stacking order until ArrangeControls.
  rt::ControlArray<rt::PictureBox> picHolder{*this, "picHolder", 16};
  rt::ControlArray<rt::PictureBox> picImage{*this, "picImage", 15};
  rt::ControlArray<rt::PictureBox> picImageShow{*this, "picImageShow", 16};
  rt::PictureBox picBtmPanel{*this, "picBtmPanel"};
  rt::CommandButton cmdStart{*this, "cmdStart", -1, &picBtmPanel};
  rt::CommandButton cmdStop{*this, "cmdStop", -1, &picBtmPanel};
  rt::CommandButton cmdLoadPic{*this, "cmdLoadPic", -1, &picBtmPanel};
  rt::CommandButton cmdExit{*this, "cmdExit", -1, &picBtmPanel};
  rt::CheckBox chkDispLoadPic{*this, "chkDispLoadPic", -1, &picBtmPanel};
  rt::CheckBox chkUsePic{*this, "chkUsePic", -1, &picBtmPanel};
  rt::Label lblMoves{*this, "lblMoves"};
  rt::Label lblMoveCount{*this, "lblMoveCount"};
  rt::Label lblDuration{*this, "lblDuration"};
  rt::Label lblTime{*this, "lblTime"};
  rt::Timer tmrDuration{*this, "tmrDuration"};
  rt::CommonDialog cdgOpen;

  rt::Menu mnuGame{*this, "mnuGame"};
  rt::Menu mnuNewGame{mnuGame, "mnuNewGame"};
  rt::Menu mnuStopGame{mnuGame, "mnuStopGame"};
  rt::Menu mnuSep01{mnuGame, "mnuSep01"};
  rt::Menu mnuExit{mnuGame, "mnuExit"};
  rt::Menu mnuPicture{*this, "mnuPicture"};
  rt::Menu mnuSelectPicture{mnuPicture, "mnuSelectPicture"};
  rt::Menu mnuDisplayPictureDuringPlay{mnuPicture, "mnuDisplayPictureDuringPlay"};
  rt::Menu mnuUsePictureInPuzzle{mnuPicture, "mnuUsePictureInPuzzle"};
  rt::Menu mnuHelp{*this, "mnuHelp"};
  rt::Menu mnuAbout{mnuHelp, "mnuAbout"};

  bool PictureLoaded = false;
  double GameStartTime = 0;

 private:
  friend struct PuzzleTestAccess;
  void Design() override;
  void Form_Load() override;

  // ui/main
  void ArrangeControls();
  void PositionGrid(Grid kind, int left, int top);
  void cmdExit_Click();
  void mnuExit_Click();
  void chkDispLoadPic_Click();
  void FlipOption(rt::Menu& mark, rt::CheckBox& box);
  void mnuDisplayPictureDuringPlay_Click();
  void mnuNewGame_Click();
  void mnuStopGame_Click();
  void mnuAbout_Click();

  // game
  void MoveTileToHolder(int t, int h);
  rules::Records TileRecords();
  rules::Screen ShownBoard();
  bool TilesCanMove();
  bool IsHolderOccupied(int h);
  bool IsPuzzleSolved();
  void ShuffleTiles();
  void picHolder_DragOver(int Index, rt::Control& Source, int X, int Y, rt::DragOverState State);
  void picImage_DragOver(int Index, rt::Control& Source, int X, int Y, rt::DragOverState State);
  void Form_DragOver(rt::Control& Source, int X, int Y, rt::DragOverState State);
  void picHolder_DragDrop(int Index, rt::Control& Source, int X, int Y);
  void Form_KeyDown(int& KeyCode, int Shift);
  void DescribeBoard();
  void DescribePreview();
  void AnnounceGame(bool started);
  void cmdStart_Click();
  void cmdStop_Click();
  void SetGameRunning(bool running);
  void SetTileDragMode(rt::DragModeValue mode);
  void tmrDuration_Timer();

  // picture
  bool LoadPuzzlePicture(std::string PicturePath, bool SaveAsDefault);
  void LoadChosenPicture(const std::string& PicturePath);
  void PaintTiles();
  void cmdLoadPic_Click();
  void mnuSelectPicture_Click();
  void chkUsePic_Click();
  void mnuUsePictureInPuzzle_Click();
  bool TakesDroppedPicture(const rt::DataObject& Data);
  void Form_OLEDragOver(const rt::DataObject& Data, int& Effect, int X, int Y,
                        rt::DragOverState State);
  void Form_OLEDragDrop(const rt::DataObject& Data, int& Effect, int X, int Y);

  frmAbout& about_;
};
