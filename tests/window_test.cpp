// The main window as it opens: its layout, its stopped state, the board model, and its end.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include "runtime/basic.h"
#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"

namespace {

struct Box {
  const char* name;
  std::function<rt::Control&(frmPicturePuzzle&)> control;
  int left, top, width, height;
};

class OpenedWindow : public ::testing::Test {
 protected:
  void SetUp() override { game.Start(); }
  GameFixture game;
  frmPicturePuzzle& f = game.main;
};

TEST_F(OpenedWindow, EveryControlStandsWhereTheLayoutPutsIt) {
  std::vector<Box> boxes = {
      {"lblMoves", [](auto& f) -> rt::Control& { return f.lblMoves; }, 75, 3300, 2265, 315},
      {"lblMoveCount", [](auto& f) -> rt::Control& { return f.lblMoveCount; }, 2325, 3300, 765,
       315},
      {"lblDuration", [](auto& f) -> rt::Control& { return f.lblDuration; }, 75, 3750, 2265, 315},
      {"lblTime", [](auto& f) -> rt::Control& { return f.lblTime; }, 2325, 3750, 765, 315},
      // The client area is 436 x 254 pixels: 6630 x 4475 twips less a 3-pixel frame, an
      // 18-pixel caption and a 20-pixel menu bar.
      {"picBtmPanel", [](auto& f) -> rt::Control& { return f.picBtmPanel; }, 0, 3810 - 700, 6540,
       700},
      {"cmdStart", [](auto& f) -> rt::Control& { return f.cmdStart; }, 75, 75, 1440, 315},
      {"cmdStop", [](auto& f) -> rt::Control& { return f.cmdStop; }, 1650, 75, 1440, 315},
      {"cmdLoadPic", [](auto& f) -> rt::Control& { return f.cmdLoadPic; }, 3375, 75, 1815, 315},
      {"cmdExit", [](auto& f) -> rt::Control& { return f.cmdExit; }, 5475, 75, 915, 315},
      {"chkDispLoadPic", [](auto& f) -> rt::Control& { return f.chkDispLoadPic; }, 150, 450, 3015,
       240},
      {"chkUsePic", [](auto& f) -> rt::Control& { return f.chkUsePic; }, 3450, 450, 1815, 240},
  };
  for (int k = 0; k < 16; ++k) {
    const int left = 75 + 750 * (k % 4), top = 75 + 750 * (k / 4);
    boxes.push_back({"picHolder", [k](auto& f) -> rt::Control& { return f.picHolder(k); }, left,
                     top, 765, 765});
    boxes.push_back({"picImageShow", [k](auto& f) -> rt::Control& { return f.picImageShow(k); },
                     left + 3300, top, 765, 765});
    if (k < 15)
      boxes.push_back({"picImage", [k](auto& f) -> rt::Control& { return f.picImage(k); }, left,
                       top, 765, 765});
  }
  for (const Box& b : boxes) {
    rt::Control& c = b.control(f);
    std::string name = b.name;
    // Appended, not "(" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
    if (c.Index() >= 0) name.append("(").append(std::to_string(c.Index())).append(")");
    SCOPED_TRACE(name);
    EXPECT_EQ(c.Left(), b.left);
    EXPECT_EQ(c.Top(), b.top);
    EXPECT_EQ(c.Width(), b.width);
    EXPECT_EQ(c.Height(), b.height);
    const QRect px = rt::testing::WidgetOf(c)->geometry();
    auto pixels = [](int twips) { return static_cast<int>(rt::RoundHalfEven(twips / 15.0)); };
    if (&c == &f.picBtmPanel)  // bottom-aligned: its bottom is the client area's
      EXPECT_EQ(px, QRect(0, 254 - pixels(700), 436, pixels(700)));
    else EXPECT_EQ(px, QRect(pixels(b.left), pixels(b.top), pixels(b.width), pixels(b.height)));
  }
}

TEST_F(OpenedWindow, OpensInTheStoppedStateWithItsOuterSize) {
  EXPECT_EQ(f.Caption(), "Tavro Puzzle");
  EXPECT_EQ(f.Width(), 6630);
  EXPECT_EQ(f.Height(), 4475);
  EXPECT_EQ(rt::testing::ClientOf(f)->size(), QSize(436, 254));
  EXPECT_FALSE(f.cmdStop.Visible());
  EXPECT_TRUE(f.cmdStart.Visible() && f.cmdLoadPic.Visible() && f.cmdExit.Visible());
  EXPECT_TRUE(f.chkDispLoadPic.Visible() && f.chkUsePic.Visible());
  EXPECT_EQ(f.cmdStart.Caption(), "&Start New Game");
  EXPECT_EQ(f.chkDispLoadPic.Value(), 1);
  EXPECT_FALSE(f.tmrDuration.Enabled());
  EXPECT_EQ(f.tmrDuration.Interval(), 500);
  EXPECT_EQ(f.lblMoveCount.Caption(), "0");
  EXPECT_EQ(f.lblTime.Caption(), "0:00:00");
  for (int t = 0; t < 15; ++t) {
    EXPECT_EQ(f.picImage(t).DragMode(), rt::vbManual);
    EXPECT_EQ(f.picImage(t).Tag(), "");
  }
  EXPECT_EQ(BoardText(f), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
  EXPECT_TRUE(f.mnuDisplayPictureDuringPlay.Checked());
  EXPECT_FALSE(f.PictureLoaded);
  // No default picture here: the use-picture option is off, box and mark alike.
  EXPECT_EQ(f.chkUsePic.Value(), 0);
  EXPECT_FALSE(f.mnuUsePictureInPuzzle.Checked());
  EXPECT_EQ(game.host.modalForms, std::vector<std::string>{"frmAbout"});
  EXPECT_EQ(rt::testing::WindowOf(f)->windowTitle(), "Tavro Puzzle");
  const auto flags = rt::testing::WindowOf(f)->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(OpenedWindow, MenusAreAsDesignedAndNeverGreyed) {
  const std::vector<std::pair<rt::Menu*, const char*>> menus = {
      {&f.mnuGame, "Game"},
      {&f.mnuNewGame, "New Game"},
      {&f.mnuStopGame, "Stop Game"},
      {&f.mnuExit, "Exit"},
      {&f.mnuPicture, "Picture"},
      {&f.mnuSelectPicture, "Select Picture"},
      {&f.mnuDisplayPictureDuringPlay, "Display Picture During Play"},
      {&f.mnuUsePictureInPuzzle, "Use Picture in Puzzle"},
      {&f.mnuHelp, "Help"},
      {&f.mnuAbout, "About"}};
  for (auto [menu, caption] : menus) {
    SCOPED_TRACE(menu->Name());
    EXPECT_EQ(menu->Caption(), caption);
    EXPECT_TRUE(rt::testing::ActionOf(*menu)->isEnabled());
  }
  EXPECT_TRUE(rt::testing::ActionOf(f.mnuSep01)->isSeparator());
  EXPECT_EQ(f.mnuSep01.Caption(), "-");
  // The separator is a bare line: nothing dark in its row left of where the line starts.
  QMenu* game = rt::testing::ActionOf(f.mnuGame)->menu();
  game->adjustSize();
  const QImage look = game->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect row = game->actionGeometry(rt::testing::ActionOf(f.mnuSep01));
  int dark = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x < row.left() + 15; ++x) dark += qGray(look.pixel(x, y)) < 128;
  EXPECT_EQ(dark, 0) << "a caption drawn beside the separator line";
}

TEST_F(OpenedWindow, OnlyTheGapHolderShowsAndCellsShareTheirBorders) {
  const QImage shot = GrabClient(f);
  const QColor cyan(192, 255, 255), grey(192, 192, 192), white(255, 255, 255);
  for (int h = 0; h < 16; ++h) {
    const QPoint centre(5 + 50 * (h % 4) + 25, 5 + 50 * (h / 4) + 25);
    EXPECT_EQ(shot.pixelColor(centre + QPoint(18, 18)), h == 15 ? grey : cyan) << "holder " << h;
    EXPECT_EQ(shot.pixelColor(centre + QPoint(220, 18)), white) << "preview " << h;
  }
  // One black line between neighbours, not two: column 55 is the shared border.
  EXPECT_EQ(shot.pixelColor(55, 30), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(54, 30), cyan);
  EXPECT_EQ(shot.pixelColor(56, 30), cyan);
}

TEST_F(OpenedWindow, PositionGridSkipsTheMissingSixteenthTile) {
  SetBoard(f, ". . . . . . . . . . . . . . 1 2");  // tiles 1 and 2 elsewhere
  PuzzleTestAccess::PositionGrid(f, 2, 75, 75);
  EXPECT_EQ(BoardText(f), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
  // A kind that names no array moves nothing and raises nothing.
  PuzzleTestAccess::PositionGrid(f, 4, 900, 900);
  EXPECT_EQ(BoardText(f), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
}

TEST_F(OpenedWindow, MoveTileToHolderTakesTheHoldersPlaceAndRecordsIt) {
  PuzzleTestAccess::MoveTileToHolder(f, 4, 9);
  EXPECT_EQ(f.picImage(4).Left(), 825);
  EXPECT_EQ(f.picImage(4).Top(), 1575);
  EXPECT_EQ(f.picImage(4).Tag(), "9");
}

TEST_F(OpenedWindow, HolderOccupancyReadsTheRecords) {
  // Every record empty: Val would read 0, yet holder 0 is free.
  EXPECT_FALSE(PuzzleTestAccess::IsHolderOccupied(f, 0));
  PuzzleTestAccess::MoveTileToHolder(f, 7, 0);
  PuzzleTestAccess::MoveTileToHolder(f, 2, 15);
  EXPECT_TRUE(PuzzleTestAccess::IsHolderOccupied(f, 0));
  EXPECT_TRUE(PuzzleTestAccess::IsHolderOccupied(f, 15));
  EXPECT_FALSE(PuzzleTestAccess::IsHolderOccupied(f, 7));
}

TEST_F(OpenedWindow, SolvedMeansEveryTileRecordsItsHome) {
  for (int t = 0; t < 15; ++t) PuzzleTestAccess::MoveTileToHolder(f, t, t);
  EXPECT_TRUE(PuzzleTestAccess::IsPuzzleSolved(f));
  for (int t : {0, 7, 14}) {
    SCOPED_TRACE(t);
    PuzzleTestAccess::MoveTileToHolder(f, t, 15);
    EXPECT_FALSE(PuzzleTestAccess::IsPuzzleSolved(f));
    PuzzleTestAccess::MoveTileToHolder(f, t, t);
  }
  // An empty record reads 0, which is tile 0's home: the test compares numbers only.
  f.picImage(0).SetTag("");
  EXPECT_TRUE(PuzzleTestAccess::IsPuzzleSolved(f));
}

class EndOfProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(EndOfProgram, UnloadsTheMainWindowAtOnce) {
  GameFixture game;
  game.Start();
  ClickButton(game.main.cmdStart);  // also in the middle of a game
  const std::string way = GetParam();
  if (way == "button") ClickButton(game.main.cmdExit);
  if (way == "menu") ChooseMenu(game.main.mnuExit);
  if (way == "close") rt::testing::WindowOf(game.main)->close();
  EXPECT_FALSE(game.main.IsLoaded());
  EXPECT_TRUE(game.host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, EndOfProgram, ::testing::Values("button", "menu", "close"));

}  // namespace

namespace {

class Commands : public ::testing::Test {
 protected:
  void SetUp() override { game.Start(); }
  void ExpectOption(int width, int box, bool mark) {
    EXPECT_EQ(f.Width(), width);
    EXPECT_EQ(f.chkDispLoadPic.Value(), box);
    EXPECT_EQ(f.mnuDisplayPictureDuringPlay.Checked(), mark);
  }
  GameFixture game;
  frmPicturePuzzle& f = game.main;
};

TEST_F(Commands, DuringAGameEitherControlResizesAtOnceAndTheyAgree) {
  ClickButton(f.cmdStart);
  ExpectOption(6630, 1, true);
  ClickButton(f.chkDispLoadPic);
  ExpectOption(3330, 0, false);
  ClickButton(f.chkDispLoadPic);
  ExpectOption(6630, 1, true);
  ChooseMenu(f.mnuDisplayPictureDuringPlay);
  ExpectOption(3330, 0, false);
  ChooseMenu(f.mnuDisplayPictureDuringPlay);
  ExpectOption(6630, 1, true);
}

TEST_F(Commands, OutsideAGameTheBoxWaitsForTheNextStartAndTheMarkKeepsItsOwnState) {
  ClickButton(f.chkDispLoadPic);
  ExpectOption(6630, 0, true);  // nothing else changes
  ClickButton(f.cmdStart);
  ExpectOption(3330, 0, true);  // the start narrows; the mark still shows
  // Disagreeing: the menu clears its mark and sets the value the box already has.
  ChooseMenu(f.mnuDisplayPictureDuringPlay);
  ExpectOption(3330, 0, false);
  // Now it sets 1, a real change: the box's handling widens the window.
  ChooseMenu(f.mnuDisplayPictureDuringPlay);
  ExpectOption(6630, 1, true);
  ClickButton(f.cmdStop);
  ChooseMenu(f.mnuDisplayPictureDuringPlay);  // outside a game the menu changes the box only
  ExpectOption(6630, 0, false);
}

TEST_F(Commands, AfterAWinTheOptionStillResizes) {
  rt::testing::QueueRnd({0, 1 / 15.0, 2 / 15.0, 3 / 15.0, 4 / 15.0, 5 / 15.0, 6 / 15.0, 7 / 15.0,
                         8 / 15.0, 9 / 15.0, 10 / 15.0, 11 / 15.0, 12 / 15.0, 13 / 15.0, 0.99});
  ClickButton(f.cmdStart);
  DragAlong(f, {CenterOf(f.picHolder(15)), CenterOf(f.picHolder(14))});
  ASSERT_EQ(game.host.messages.size(), 1u);
  ClickButton(f.chkDispLoadPic);
  ExpectOption(3330, 0, false);
}

TEST_F(Commands, TheWindowStaysWhereThePlayerMovedIt) {
  QWidget* window = rt::testing::WindowOf(f);
  const QPoint moved = window->geometry().topLeft() + QPoint(-130, 70);
  window->windowHandle()->setPosition(moved);  // as the window manager does for the player
  QCoreApplication::processEvents();
  ASSERT_EQ(window->geometry().topLeft(), moved);
  // Left and Top are the outer window's: a 3-pixel frame and an 18-pixel caption outside.
  const int left = (moved.x() - 3) * 15, top = (moved.y() - 3 - 18) * 15;
  EXPECT_EQ(f.Left(), left);
  EXPECT_EQ(f.Top(), top);
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"Start", [&] { ClickButton(f.cmdStart); }},
      {"a move",
       [&] {
         DragAlong(f, {CenterOf(f.picHolder(4)), CenterOf(f.picHolder(5))});
       }},
      {"the display box", [&] { ClickButton(f.chkDispLoadPic); }},
      {"Stop", [&] { ClickButton(f.cmdStop); }},
      {"New Game", [&] { ChooseMenu(f.mnuNewGame); }},
      {"Stop Game", [&] { ChooseMenu(f.mnuStopGame); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    EXPECT_EQ(window->geometry().topLeft(), moved);
    EXPECT_EQ(f.Left(), left);
    EXPECT_EQ(f.Top(), top);
  }
  EXPECT_EQ(f.lblMoveCount.Caption(), "0") << "the move was made, then New Game reset it";
  // Code still places the window where it says.
  f.SetLeft(1500);
  EXPECT_EQ(window->geometry().left(), 100 + 3);
  EXPECT_EQ(f.Left(), 1500);
}

TEST_F(Commands, StopWhenStoppedChangesNothingAndNewGameRestartsAtOnce) {
  const QImage before = GrabClient(f);
  ChooseMenu(f.mnuStopGame);
  EXPECT_EQ(GrabClient(f), before);
  ChooseMenu(f.mnuNewGame);
  const std::string first = BoardText(f);
  EXPECT_TRUE(f.cmdStop.Visible());
  DragAlong(f, {CenterOf(f.picHolder(4)), CenterOf(f.picHolder(5))});  // the first deal's gap is 5
  EXPECT_EQ(f.lblMoveCount.Caption(), "1");
  ChooseMenu(f.mnuNewGame);
  EXPECT_NE(BoardText(f), first);
  EXPECT_EQ(f.lblMoveCount.Caption(), "0");
  EXPECT_TRUE(game.host.messages.empty());
}

}  // namespace
