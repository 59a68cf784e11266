// What screen readers are told, read through Qt's accessibility interfaces in the process.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <sstream>

#include "runtime/basic.h"
#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"
#include "tests/support/started_game.h"

namespace {

QAccessibleInterface* Of(const rt::Control& c) {
  return QAccessible::queryAccessibleInterface(rt::testing::WidgetOf(c));
}
std::string Name(const rt::Control& c) { return Of(c)->text(QAccessible::Name).toStdString(); }
std::string Description(const rt::Control& c) {
  return Of(c)->text(QAccessible::Description).toStdString();
}
std::string Where(int h) {
  return "Row " + std::to_string(h / 4 + 1) + ", column " + std::to_string(h % 4 + 1);
}

// Every tile says its number and where it stands; a holder says where it is, and what stands
// on it: the tile, or nothing.
void ExpectBoardRead(frmPicturePuzzle& f, const std::string& board) {
  std::istringstream in(board);
  std::string cell;
  for (int h = 0; h < 16 && in >> cell; ++h) {
    SCOPED_TRACE("holder " + std::to_string(h));
    EXPECT_EQ(Description(f.picHolder(h)), Where(h));
    if (cell == ".") {
      EXPECT_EQ(Name(f.picHolder(h)), "Empty place");
    } else {
      EXPECT_EQ(Name(f.picHolder(h)), "Tile " + cell);
      const rt::Control& tile = f.picImage(std::stoi(cell) - 1);
      EXPECT_EQ(Name(tile), "Tile " + cell);
      EXPECT_EQ(Description(tile), Where(h));
      EXPECT_EQ(Of(tile)->role(), QAccessible::Graphic);
    }
  }
}

QAccessibleInterface* ChildWithRole(QAccessibleInterface* parent, QAccessible::Role role) {
  for (int i = 0; i < parent->childCount(); ++i)
    if (QAccessibleInterface* c = parent->child(i); c && c->role() == role) return c;
  return nullptr;
}

// The client area: the window's child that holds the controls.
QAccessibleInterface* ClientOf(QWidget* window) {
  return ChildWithRole(QAccessible::queryAccessibleInterface(window), QAccessible::Client);
}

class Read : public StartedGame {
 protected:
  Read() : StartedGame(true) {}  // tiles wearing picture pieces
  void SetUp() override {
    StartedGame::SetUp();
    window = rt::testing::WindowOf(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  QWidget* window = nullptr;
};

TEST_F(Read, TheOpenedWindowNamesEveryTileTheGapTheLabelsAndTheControls) {
  ASSERT_TRUE(f.PictureLoaded);
  ExpectBoardRead(f, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
  EXPECT_EQ(Name(f.lblMoveCount), "Total Moves 0");
  EXPECT_EQ(Name(f.lblTime), "Duration 0:00:00");
  EXPECT_EQ(Of(f.lblMoveCount)->role(), QAccessible::StaticText);
  EXPECT_EQ(Of(f.picBtmPanel)->role(), QAccessible::Pane);
  EXPECT_EQ(Name(f.picBtmPanel), "Game controls");
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(Name(f.picImageShow(i)), "Picture piece, " + Where(i)) << "cell " << i;
  // Qt's own names from the captions, access keys left out.
  EXPECT_EQ(Name(f.cmdStart), "Start New Game");
  EXPECT_EQ(Name(f.cmdExit), "Exit");
  EXPECT_EQ(Name(f.chkUsePic), "Use Picture in Puzzle");
  EXPECT_EQ(Of(f.chkUsePic)->role(), QAccessible::CheckBox);
  QAccessibleInterface* bar =
      QAccessible::queryAccessibleInterface(rt::testing::ActionOf(f.mnuGame)->menu()->parent());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->child(0)->text(QAccessible::Name), "Game");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(rt::testing::ActionOf(f.mnuHelp)->menu())
                ->text(QAccessible::Name),
            "Help");
}

// A frame, whose title screen readers say and in which they look for the status bar: the
// values with their captions, each read once, the captions nowhere else.
TEST_F(Read, TheWindowIsAFrameWhoseStatusBarHoldsTheCounterAndTheClock) {
  QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window);
  EXPECT_EQ(frame->role(), QAccessible::Window);
  EXPECT_EQ(frame->text(QAccessible::Name), "Tavro Puzzle");
  QAccessibleInterface* client = ClientOf(window);
  ASSERT_TRUE(client);
  QAccessibleInterface* status = ChildWithRole(client, QAccessible::StatusBar);
  ASSERT_TRUE(status);
  EXPECT_EQ(client->child(client->indexOfChild(status)), status);
  ASSERT_EQ(status->childCount(), 2);
  EXPECT_EQ(status->child(0)->text(QAccessible::Name), "Total Moves 0");
  EXPECT_EQ(status->child(1)->text(QAccessible::Name), "Duration 0:00:00");
  EXPECT_EQ(status->child(0)->parent(), status);
  EXPECT_EQ(status->indexOfChild(status->child(1)), 1);
  EXPECT_EQ(status->rect(), Of(f.lblMoveCount)->rect() | Of(f.lblTime)->rect());
  for (int i = 0; i < client->childCount(); ++i) {
    QObject* o = client->child(i)->object();
    EXPECT_NE(o, rt::testing::WidgetOf(f.lblMoves));
    EXPECT_NE(o, rt::testing::WidgetOf(f.lblDuration));
    EXPECT_NE(o, rt::testing::WidgetOf(f.lblMoveCount));
  }
  // Tab still reaches every control the client holds.
  EXPECT_NE(client->indexOfChild(Of(f.picHolder(0))), -1);
  EXPECT_NE(client->indexOfChild(Of(f.picBtmPanel)), -1);
}

TEST_F(Read, EveryMoveTellsWhereTheTilesAndTheGapNowAre) {
  ClickButton(f.cmdStart);
  ASSERT_EQ(BoardText(f), FirstDeal);
  ExpectBoardRead(f, FirstDeal);
  QTest::keyClick(window->windowHandle(), Qt::Key_Left);  // tile 10 from holder 6 into 5
  ExpectBoardRead(f, "15 5 3 14 6 10 . 9 7 4 11 13 1 12 2 8");
  EXPECT_EQ(Name(f.lblMoveCount), "Total Moves 1");
  DragAlong(f, {CenterOf(f.picHolder(2)), CenterOf(f.picHolder(6))});  // tile 3 down, by hand
  ExpectBoardRead(f, "15 5 . 14 6 10 3 9 7 4 11 13 1 12 2 8");
  rt::testing::AdvanceClock(72000);
  EXPECT_EQ(Name(f.lblTime), "Duration 0:01:12");
  // Stopped, the tiles stand at home whatever their records say.
  ClickButton(f.cmdStop);
  ExpectBoardRead(f, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
}

// What no focus shows comes as a notification on the client area, shown; the focus follows
// the moved tile, so its name and place are said.
TEST_F(Read, StartStopAndMovesAreTold) {
  auto told = [&]() -> std::string {
    QAccessibleInterface* n = ChildWithRole(ClientOf(window), QAccessible::Notification);
    if (!n || n->state().invisible) return "";
    return n->text(QAccessible::Name).toStdString();
  };
  EXPECT_EQ(told(), "");
  ClickButton(f.cmdStart);
  ASSERT_EQ(BoardText(f), FirstDeal);
  EXPECT_EQ(told(), "Game started, gap at " + Where(FirstDealGap));
  EXPECT_EQ(Where(FirstDealGap), "Row 2, column 2");
  QTest::keyClick(window->windowHandle(), Qt::Key_Left);  // tile 10 from holder 6 into 5
  EXPECT_EQ(window->focusWidget(), rt::testing::WidgetOf(f.picImage(9)));
  ClickButton(f.cmdStop);
  EXPECT_EQ(told(), "Game stopped");
}

}  // namespace
