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
#include "tests/support/started_game.h"

namespace {

using Window = frmPicturePuzzle;

class OpenedWindow : public StartedGame {
 protected:
  // Where the player sees a control, in pixels of its parent's client area.
  static QRect Px(const rt::Control& c) { return rt::testing::WidgetOf(c)->geometry(); }
};

TEST_F(OpenedWindow, EveryControlStandsWhereItsTwipsSay) {
  std::vector<const rt::Control*> all = {
      &f.lblMoves, &f.lblMoveCount, &f.lblDuration, &f.lblTime,        &f.cmdStart,
      &f.cmdStop,  &f.cmdLoadPic,   &f.cmdExit,     &f.chkDispLoadPic, &f.chkUsePic};
  for (int k = 0; k < rules::Places; ++k) {
    all.push_back(&f.picHolder(k));
    all.push_back(&f.picImageShow(k));
    if (k < rules::Tiles) all.push_back(&f.picImage(k));
  }
  auto pixels = [](int twips) { return static_cast<int>(rt::RoundHalfEven(twips / 15.0)); };
  for (const rt::Control* c : all) {
    std::string name = c->Name();
    // Appended, not "(" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
    if (c->Index() >= 0) name.append("(").append(std::to_string(c->Index())).append(")");
    SCOPED_TRACE(name);
    EXPECT_EQ(Px(*c),
              QRect(pixels(c->Left()), pixels(c->Top()), pixels(c->Width()), pixels(c->Height())));
  }
  // The client area is 436 x 254 pixels: the outer size less a 3-pixel frame, an 18-pixel
  // caption and a 20-pixel menu bar. The panel is bottom-aligned across it.
  EXPECT_EQ(f.picBtmPanel.Height(), 700);
  EXPECT_EQ(f.picBtmPanel.Width(), 6540);
  EXPECT_EQ(f.picBtmPanel.Top(), 3810 - 700);
  EXPECT_EQ(Px(f.picBtmPanel), QRect(0, 254 - pixels(700), 436, pixels(700)));
}

TEST_F(OpenedWindow, TheBoardIsAGridOfAbuttingCellsWithThePreviewOfItsShapeBeside) {
  // The board's first cell sits 5 pixels into the window, and every cell is 51 pixels square.
  EXPECT_EQ(Px(f.picHolder(0)), QRect(5, 5, 51, 51));
  for (int k = 0; k < rules::Places; ++k) {
    SCOPED_TRACE(k);
    const QRect holder = Px(f.picHolder(k));
    EXPECT_EQ(f.picHolder(k).Width(), Window::CellSize);
    EXPECT_EQ(f.picHolder(k).Height(), Window::CellSize);
    // Neighbours share their border line: one overlaps the other by one pixel.
    if (k % 4 < 3) {
      EXPECT_EQ(Px(f.picHolder(k + 1)), holder.translated(holder.width() - 1, 0));
    }
    if (k < 12) {
      EXPECT_EQ(Px(f.picHolder(k + 4)), holder.translated(0, holder.height() - 1));
    }
    if (k < rules::Tiles) {
      EXPECT_EQ(Px(f.picImage(k)), holder) << "each tile at its home";
    }
    // The preview: the board's shape 220 pixels to its right, clear of it.
    EXPECT_EQ(Px(f.picImageShow(k)), holder.translated(220, 0));
  }
  EXPECT_GT(Px(f.picImageShow(0)).left(), Px(f.picHolder(3)).right());
  EXPECT_LT(Px(f.picImageShow(3)).right(), rt::testing::ClientOf(f)->width());
}

TEST_F(OpenedWindow, EachValueLabelSharesItsCaptionsBorderBelowTheBoard) {
  struct Pair {
    const char* name;
    rt::Label& caption;
    rt::Label& value;
  };
  const Pair pairs[] = {{"moves", f.lblMoves, f.lblMoveCount}, {"time", f.lblDuration, f.lblTime}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    const QRect caption = Px(p.caption), value = Px(p.value);
    EXPECT_EQ(caption.size(), QSize(151, 21));
    EXPECT_EQ(value, QRect(caption.right(), caption.top(), 51, 21));
    // In line with the board's left edge, a cell wide like the board's cells.
    EXPECT_EQ(caption.left(), Px(f.picHolder(0)).left());
    EXPECT_EQ(value.width(), Px(f.picHolder(0)).width());
    EXPECT_GT(caption.top(), Px(f.picHolder(12)).bottom());
  }
  EXPECT_EQ(Px(f.lblMoves).top(), 220);
  EXPECT_EQ(Px(f.lblDuration).top() - Px(f.lblMoves).top(), 30);
}

TEST_F(OpenedWindow, TheCounterAndTheClockShowAboveThePanelOnlyWhileAGameRuns) {
  const QRect labels = Px(f.lblMoves) | Px(f.lblMoveCount) | Px(f.lblDuration) | Px(f.lblTime);
  // Inside the moves caption's border, left of its right-justified text.
  const QPoint inside = Px(f.lblMoves).topLeft() + QPoint(3, 3);
  const QColor label(192, 255, 255);
  // Stopped, the window is short enough for the panel in front to hide them.
  EXPECT_GE(labels.top(), Px(f.picBtmPanel).top());
  EXPECT_NE(GrabClient(f).pixelColor(inside), label);
  ClickButton(f.cmdStart);
  EXPECT_LT(labels.bottom(), Px(f.picBtmPanel).top());
  EXPECT_GT(labels.top(), Px(f.picHolder(15)).bottom());
  EXPECT_EQ(GrabClient(f).pixelColor(inside), label);
  ClickButton(f.cmdStop);
  EXPECT_GE(labels.top(), Px(f.picBtmPanel).top());
  EXPECT_NE(GrabClient(f).pixelColor(inside), label);
}

TEST_F(OpenedWindow, ButtonsAndBoxesStandInsideThePanelInTwoRowsThatDoNotOverlap) {
  struct Place {
    const rt::Control& control;
    QRect px;  // within the panel
  };
  const Place places[] = {
      {f.cmdStart, {5, 5, 96, 21}},          {f.cmdStop, {110, 5, 96, 21}},
      {f.cmdLoadPic, {225, 5, 121, 21}},     {f.cmdExit, {365, 5, 61, 21}},
      {f.chkDispLoadPic, {10, 30, 201, 16}}, {f.chkUsePic, {230, 30, 121, 16}},
  };
  const QRect panel(QPoint(0, 0), Px(f.picBtmPanel).size());
  for (const Place& p : places) {
    SCOPED_TRACE(p.control.Name());
    EXPECT_EQ(rt::testing::WidgetOf(p.control)->parentWidget(),
              rt::testing::WidgetOf(f.picBtmPanel));
    EXPECT_EQ(Px(p.control), p.px);
    EXPECT_TRUE(panel.contains(p.px));
    for (const Place& q : places) {
      if (&q != &p) {
        EXPECT_FALSE(p.px.intersects(q.px)) << q.control.Name();
      }
    }
  }
}
TEST_F(OpenedWindow, OpensInTheStoppedStateWithItsOuterSize) {
  EXPECT_EQ(f.Caption(), "Tavro Puzzle");
  EXPECT_EQ(f.Width(), Window::WideWidth);
  EXPECT_EQ(f.Height(), Window::StoppedHeight);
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
  for (int h = 0; h < rules::Places; ++h) {
    EXPECT_EQ(shot.pixelColor(CenterOf(f.picHolder(h)) + QPoint(18, 18)), h == 15 ? grey : cyan)
        << "holder " << h;
    EXPECT_EQ(shot.pixelColor(CenterOf(f.picImageShow(h)) + QPoint(18, 18)), white)
        << "preview " << h;
  }
  // One black line between neighbours, not two: column 55 is the shared border.
  EXPECT_EQ(shot.pixelColor(55, 30), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(54, 30), cyan);
  EXPECT_EQ(shot.pixelColor(56, 30), cyan);
}

TEST_F(OpenedWindow, PositionGridSkipsTheMissingSixteenthTile) {
  SetBoard(f, ". . . . . . . . . . . . . . 1 2");  // tiles 1 and 2 elsewhere
  PuzzleTestAccess::PositionGrid(f, Window::Grid::Tiles, Window::BoardLeft, Window::BoardTop);
  EXPECT_EQ(BoardText(f), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
  // A kind that names no array moves nothing and raises nothing.
  PuzzleTestAccess::PositionGrid(f, static_cast<Window::Grid>(4), 900, 900);
  EXPECT_EQ(BoardText(f), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
}

TEST_F(OpenedWindow, MoveTileToHolderTakesTheHoldersPlaceAndRecordsIt) {
  PuzzleTestAccess::MoveTileToHolder(f, 4, 9);
  EXPECT_EQ(f.picImage(4).Left(), f.picHolder(9).Left());
  EXPECT_EQ(f.picImage(4).Top(), f.picHolder(9).Top());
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

class Commands : public StartedGame {
 protected:
  void ExpectOption(int width, int box, bool mark) {
    EXPECT_EQ(f.Width(), width);
    EXPECT_EQ(f.chkDispLoadPic.Value(), box);
    EXPECT_EQ(f.mnuDisplayPictureDuringPlay.Checked(), mark);
  }
};

TEST_F(Commands, DuringAGameEitherControlResizesAtOnceAndTheyAgree) {
  ClickButton(f.cmdStart);
  ExpectOption(Window::WideWidth, 1, true);
  ClickButton(f.chkDispLoadPic);
  ExpectOption(Window::NarrowWidth, 0, false);
  ClickButton(f.chkDispLoadPic);
  ExpectOption(Window::WideWidth, 1, true);
  ChooseMenu(f.mnuDisplayPictureDuringPlay);
  ExpectOption(Window::NarrowWidth, 0, false);
  ChooseMenu(f.mnuDisplayPictureDuringPlay);
  ExpectOption(Window::WideWidth, 1, true);
}

TEST_F(Commands, OutsideAGameTheBoxWaitsForTheNextStartAndTheMarkKeepsItsOwnState) {
  ClickButton(f.chkDispLoadPic);
  ExpectOption(Window::WideWidth, 0, true);  // nothing else changes
  ClickButton(f.cmdStart);
  ExpectOption(Window::NarrowWidth, 0, true);  // the start narrows; the mark still shows
  // Disagreeing: the menu clears its mark and sets the value the box already has.
  ChooseMenu(f.mnuDisplayPictureDuringPlay);
  ExpectOption(Window::NarrowWidth, 0, false);
  // Now it sets 1, a real change: the box's handling widens the window.
  ChooseMenu(f.mnuDisplayPictureDuringPlay);
  ExpectOption(Window::WideWidth, 1, true);
  ClickButton(f.cmdStop);
  ChooseMenu(f.mnuDisplayPictureDuringPlay);  // outside a game the menu changes the box only
  ExpectOption(Window::WideWidth, 0, false);
}

TEST_F(Commands, AfterAWinTheOptionStillResizes) {
  rt::testing::QueueRnd({0, 1 / 15.0, 2 / 15.0, 3 / 15.0, 4 / 15.0, 5 / 15.0, 6 / 15.0, 7 / 15.0,
                         8 / 15.0, 9 / 15.0, 10 / 15.0, 11 / 15.0, 12 / 15.0, 13 / 15.0, 0.99});
  ClickButton(f.cmdStart);
  DragAlong(f, {CenterOf(f.picHolder(15)), CenterOf(f.picHolder(14))});
  ASSERT_EQ(game.host.messages.size(), 1u);
  ClickButton(f.chkDispLoadPic);
  ExpectOption(Window::NarrowWidth, 0, false);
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
      {"a move of the first deal",
       [&] {
         DragAlong(f,
                   {CenterOf(f.picHolder(FirstDealGap - 1)), CenterOf(f.picHolder(FirstDealGap))});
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
  ASSERT_EQ(first, FirstDeal);
  EXPECT_TRUE(f.cmdStop.Visible());
  DragAlong(f, {CenterOf(f.picHolder(FirstDealGap - 1)), CenterOf(f.picHolder(FirstDealGap))});
  EXPECT_EQ(f.lblMoveCount.Caption(), "1");
  ChooseMenu(f.mnuNewGame);
  EXPECT_NE(BoardText(f), first);
  EXPECT_EQ(f.lblMoveCount.Caption(), "0");
  EXPECT_TRUE(game.host.messages.empty());
}

}  // namespace
