// What screen readers are told, read through Qt's accessibility interfaces in the process.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <sstream>

#include "runtime/basic.h"
#include "runtime/qt_testing.h"
#include "runtime/testing.h"
#include "tests/support/harness.h"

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

// Every tile says its number and where it stands; only the empty holder speaks, of itself.
void ExpectBoardRead(frmPicturePuzzle& f, const std::string& board) {
  std::istringstream in(board);
  std::string cell;
  for (int h = 0; h < 16 && in >> cell; ++h) {
    SCOPED_TRACE("holder " + std::to_string(h));
    if (cell == ".") {
      EXPECT_EQ(Name(f.picHolder(h)), "Empty place");
      EXPECT_EQ(Description(f.picHolder(h)), Where(h));
    } else {
      EXPECT_EQ(Name(f.picHolder(h)), "");
      const rt::Control& tile = f.picImage(std::stoi(cell) - 1);
      EXPECT_EQ(Name(tile), "Tile " + cell);
      EXPECT_EQ(Description(tile), Where(h));
      EXPECT_EQ(Of(tile)->role(), QAccessible::Graphic);
    }
  }
}

class Read : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Start();
    window = rt::testing::WindowOf(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  GameFixture game{true};  // tiles wearing picture pieces
  frmPicturePuzzle& f = game.main;
  QWidget* window = nullptr;
};

TEST_F(Read, TheOpenedWindowNamesEveryTileTheGapTheLabelsAndTheControls) {
  ASSERT_TRUE(f.PictureLoaded);
  ExpectBoardRead(f, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
  EXPECT_EQ(Name(f.lblMoves), "Total Moves");
  EXPECT_EQ(Name(f.lblMoveCount), "Total Moves 0");
  EXPECT_EQ(Name(f.lblDuration), "Duration");
  EXPECT_EQ(Name(f.lblTime), "Duration 0:00:00");
  EXPECT_EQ(Of(f.lblMoveCount)->role(), QAccessible::StaticText);
  const auto labels = Of(f.lblMoveCount)->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0].first->object(), rt::testing::WidgetOf(f.lblMoves));
  EXPECT_EQ(Of(f.picBtmPanel)->role(), QAccessible::Pane);
  // Qt's own names from the captions, access keys left out.
  EXPECT_EQ(Name(f.cmdStart), "Start New Game");
  EXPECT_EQ(Name(f.cmdExit), "Exit");
  EXPECT_EQ(Name(f.chkUsePic), "Use Picture in Puzzle");
  EXPECT_EQ(Of(f.chkUsePic)->role(), QAccessible::CheckBox);
  QAccessibleInterface* bar =
      QAccessible::queryAccessibleInterface(rt::testing::ActionOf(f.mnuGame)->menu()->parent());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->child(0)->text(QAccessible::Name), "Game");
}

TEST_F(Read, EveryMoveTellsWhereTheTilesAndTheGapNowAre) {
  ClickButton(f.cmdStart);
  const std::string dealt = "15 5 3 14 6 . 10 9 7 4 11 13 1 12 2 8";
  ASSERT_EQ(BoardText(f), dealt);
  ExpectBoardRead(f, dealt);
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

}  // namespace
