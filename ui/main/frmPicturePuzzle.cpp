// The main window's controls at creation, its start-up sequence and the end of the program.
#include "ui/main/frmPicturePuzzle.h"

#include "picture/kept.h"
#include "runtime/basic.h"
#include "runtime/picture.h"
#include "ui/about/frmAbout.h"

namespace {
constexpr rt::Color LightYellow = 0x00C0FFFF;
constexpr rt::Color LightGrey = 0x00C0C0C0;
constexpr rt::Color LightCyan = 0x00FFFFC0;
constexpr rt::Color DarkBlue = 0x00C00000;
}  // namespace

frmPicturePuzzle::frmPicturePuzzle(frmAbout& about) : rt::Form("frmPicturePuzzle"), about_(about) {
  for (int i = 0; i < picHolder.Count(); ++i) {
    picHolder(i).DragOver = [this, i](rt::Control& source, int x, int y, rt::DragOverState state) {
      picHolder_DragOver(i, source, x, y, state);
    };
    picHolder(i).DragDrop = [this, i](rt::Control& source, int x, int y) {
      picHolder_DragDrop(i, source, x, y);
    };
  }
  for (int i = 0; i < picImage.Count(); ++i) {
    picImage(i).DragOver = [this, i](rt::Control& source, int x, int y, rt::DragOverState state) {
      picImage_DragOver(i, source, x, y, state);
    };
  }
  DragOver = [this](rt::Control& source, int x, int y, rt::DragOverState state) {
    Form_DragOver(source, x, y, state);
  };
  KeyDown = [this](int& keyCode, int shift) { Form_KeyDown(keyCode, shift); };
  OLEDragOver = [this](const rt::DataObject& data, int& effect, int x, int y,
                       rt::DragOverState state) { Form_OLEDragOver(data, effect, x, y, state); };
  OLEDragDrop = [this](const rt::DataObject& data, int& effect, int x, int y) {
    Form_OLEDragDrop(data, effect, x, y);
  };
  cmdStart.Click = [this] { cmdStart_Click(); };
  cmdStop.Click = [this] { cmdStop_Click(); };
  cmdLoadPic.Click = [this] { cmdLoadPic_Click(); };
  cmdExit.Click = [this] { cmdExit_Click(); };
  chkDispLoadPic.Click = [this] { chkDispLoadPic_Click(); };
  chkUsePic.Click = [this] { chkUsePic_Click(); };
  tmrDuration.Tick = [this] { tmrDuration_Timer(); };
  mnuNewGame.Click = [this] { mnuNewGame_Click(); };
  mnuStopGame.Click = [this] { mnuStopGame_Click(); };
  mnuExit.Click = [this] { mnuExit_Click(); };
  mnuSelectPicture.Click = [this] { mnuSelectPicture_Click(); };
  mnuDisplayPictureDuringPlay.Click = [this] { mnuDisplayPictureDuringPlay_Click(); };
  mnuUsePictureInPuzzle.Click = [this] { mnuUsePictureInPuzzle_Click(); };
  mnuAbout.Click = [this] { mnuAbout_Click(); };
}

void frmPicturePuzzle::Design() {
  SetCaption(rt::Tr("frmPicturePuzzle", "Tavro Puzzle"));
  SetBorderStyle(rt::vbFormFixedSingle);
  SetStartUpPosition(rt::vbStartUpScreen);
  SetBackColor(LightYellow);
  // The arrow keys move tiles wherever the focus is.
  SetKeyPreview(true);
  // A picture file dropped from a file manager loads as one picked in the dialog.
  SetOLEDropMode(rt::vbOLEDropManual);
  SetIcon(ShippedIcons());
  SetWidth(WideWidth);
  SetHeight(StoppedHeight);

  const rt::Font tileFont{"MS Sans Serif", 18, true, 0};
  const rt::Font labelFont{"MS Sans Serif", 9.75, false, 0};
  for (int i = 0; i < 16; ++i) {
    rt::PictureBox& holder = picHolder(i);
    holder.SetBackColor(LightGrey);
    holder.SetForeColor(rt::vbWindowText);
    holder.SetBorderStyle(rt::vbFixedSingle);
    holder.SetAccessibleRole(rt::rtRoleCell);

    rt::PictureBox& cell = picImageShow(i);
    cell.SetBackColor(rt::vbWindowBackground);
    cell.SetForeColor(rt::vbWindowText);
    cell.SetBorderStyle(rt::vbFixedSingle);
  }
  for (int i = 0; i < 15; ++i) {
    rt::PictureBox& tile = picImage(i);
    tile.SetBackColor(LightCyan);
    tile.SetForeColor(DarkBlue);
    tile.SetFont(tileFont);
    tile.SetBorderStyle(rt::vbFixedSingle);
    tile.SetDragMode(rt::vbManual);
    tile.SetTag("");
    // A picture piece says its number too.
    tile.SetAccessibleName(rt::Arg(rt::Tr("frmPicturePuzzle", "Tile %1"), {rt::Str(i + 1)}));
    // A place of the board, to screen readers: "Tile 10", not "Tile 10 image".
    tile.SetAccessibleRole(rt::rtRoleCell);
  }

  picBtmPanel.SetAlign(rt::vbAlignBottom);
  picBtmPanel.SetBorderStyle(rt::vbBSNone);
  picBtmPanel.SetBackColor(LightYellow);
  picBtmPanel.SetAccessibleName(rt::Tr("frmPicturePuzzle", "Game controls"));
  picBtmPanel.SetTabStop(false);  // it only holds the buttons
  cmdStart.SetCaption(rt::Tr("frmPicturePuzzle", "&Start New Game"));
  // Enter starts a game; Esc starting one over a running game would surprise the player.
  cmdStart.SetDefault(true);
  cmdStop.SetCaption(rt::Tr("frmPicturePuzzle", "&Stop Game"));
  cmdStop.SetVisible(false);
  cmdLoadPic.SetCaption(rt::Tr("frmPicturePuzzle", "&Load Picture"));
  cmdExit.SetCaption(rt::Tr("frmPicturePuzzle", "E&xit"));
  chkDispLoadPic.SetCaption(rt::Tr("frmPicturePuzzle", "&Display Loaded Picture During Play"));
  chkDispLoadPic.SetValue(rt::vbChecked);
  chkDispLoadPic.SetBackColor(LightYellow);
  chkUsePic.SetCaption(rt::Tr("frmPicturePuzzle", "Use &Picture in Puzzle"));
  chkUsePic.SetValue(rt::vbChecked);
  chkUsePic.SetBackColor(LightYellow);

  struct LabelDesign {
    rt::Label& label;
    std::string caption;
    rt::AlignmentValue alignment;
    rt::Color fore;
  };
  for (const LabelDesign& d : {LabelDesign{lblMoves, rt::Tr("frmPicturePuzzle", "Total Moves "),
                                           rt::vbRightJustify, DarkBlue},
                               LabelDesign{lblMoveCount, "0", rt::vbCenter, rt::vbWindowText},
                               LabelDesign{lblDuration, rt::Tr("frmPicturePuzzle", "Duration "),
                                           rt::vbRightJustify, DarkBlue},
                               LabelDesign{lblTime, "0:00:00", rt::vbCenter, rt::vbWindowText}}) {
    d.label.SetCaption(d.caption);
    d.label.SetAlignment(d.alignment);
    d.label.SetForeColor(d.fore);
    d.label.SetBackStyle(rt::vbOpaque);
    d.label.SetBackColor(LightCyan);
    d.label.SetBorderStyle(rt::vbFixedSingle);
    d.label.SetFont(labelFont);
  }
  lblMoveCount.SetAccessibleLabel(lblMoves);
  lblTime.SetAccessibleLabel(lblDuration);

  tmrDuration.SetInterval(500);
  tmrDuration.SetEnabled(false);

  cdgOpen.DialogTitle = rt::Tr("frmPicturePuzzle", "Load Picture");
  // Every name a JPEG goes by: where the filter was first written, *.jpg matched .jpeg too.
  // The last choice shows besides what players have today: screenshots, pictures saved from
  // the web, scans and phone photos.
  cdgOpen.Filter = rt::Tr("frmPicturePuzzle", "Bitmap") + "|*.bmp|" +
                   rt::Tr("frmPicturePuzzle", "JPEG") + "|*.jpg;*.jpeg;*.jpe;*.jfif|" +
                   rt::Tr("frmPicturePuzzle", "GIF") + "|*.gif|" +
                   rt::Tr("frmPicturePuzzle", "All Picture Types") +
                   "|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.gif;"
                   "*.png;*.webp;*.tif;*.tiff;*.heic;*.heif;*.avif";
  // Open on every picture the player may have, not on bitmaps alone.
  cdgOpen.FilterIndex = 4;
  cdgOpen.FileName.clear();

  mnuGame.SetCaption(rt::Tr("frmPicturePuzzle", "Game"));
  mnuNewGame.SetCaption(rt::Tr("frmPicturePuzzle", "New Game"));
  mnuStopGame.SetCaption(rt::Tr("frmPicturePuzzle", "Stop Game"));
  mnuSep01.SetCaption("-");
  mnuExit.SetCaption(rt::Tr("frmPicturePuzzle", "Exit"));
  mnuPicture.SetCaption(rt::Tr("frmPicturePuzzle", "Picture"));
  mnuSelectPicture.SetCaption(rt::Tr("frmPicturePuzzle", "Select Picture"));
  mnuDisplayPictureDuringPlay.SetCaption(rt::Tr("frmPicturePuzzle", "Display Picture During Play"));
  mnuDisplayPictureDuringPlay.SetChecked(true);
  mnuUsePictureInPuzzle.SetCaption(rt::Tr("frmPicturePuzzle", "Use Picture in Puzzle"));
  mnuUsePictureInPuzzle.SetChecked(true);
  mnuHelp.SetCaption(rt::Tr("frmPicturePuzzle", "Help"));
  mnuAbout.SetCaption(rt::Tr("frmPicturePuzzle", "About"));

  // Tab stops at the board once, on the place the last move went to or the tile last clicked; at
  // the preview once; then at the buttons and check boxes. The arrows move tiles, not the focus.
  std::vector<rt::Control*> board, preview;
  for (int i = 0; i < 16; ++i) board.push_back(&picHolder(i));
  for (int i = 0; i < 15; ++i) board.push_back(&picImage(i));
  for (int i = 0; i < 16; ++i) preview.push_back(&picImageShow(i));
  std::vector<rt::Control*> tabs = board;
  tabs.insert(tabs.end(), preview.begin(), preview.end());
  tabs.insert(tabs.end(),
              {&cmdStart, &cmdStop, &cmdLoadPic, &cmdExit, &chkDispLoadPic, &chkUsePic});
  SetTabOrder(tabs);
  SetTabGroup(board);
  SetTabGroup(preview);
}

void frmPicturePuzzle::Form_Load() {
  // The start-up picture's decoder gets ready while the splash shows.
  rt::PrepareLoadPicture();
  // The About window, shown modally before this window is, stands alone as a splash until
  // its timer or the player closes it.
  about_.timerTimeout.SetEnabled(true);
  about_.Show(rt::vbModal);
  ArrangeControls();
  DescribeBoard();
  // A save killed while it wrote leaves its unfinished file beside the kept picture.
  rt::RemoveUnfinishedSaves(KeptPicturePath());
  // A kept picture that no longer reads gives way to the shipped one.
  const std::string startup = StartupPicturePath();
  const std::string shipped = ShippedFile("Dove.jpg");
  const bool loaded = LoadPuzzlePicture(startup, false) ||
                      (startup != shipped && LoadPuzzlePicture(shipped, false));
  chkUsePic.SetValue(loaded ? rt::vbChecked : rt::vbUnchecked);
  PaintTiles();
  // A picture opened with the game from a file manager comes as one picked in the dialog.
  if (const std::string opened = rt::Command(); !opened.empty()) LoadChosenPicture(opened);
}

void frmPicturePuzzle::cmdExit_Click() { Unload(); }

void frmPicturePuzzle::mnuExit_Click() { Unload(); }
