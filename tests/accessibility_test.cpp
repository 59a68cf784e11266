// What screen readers are told, read through Qt's accessibility interfaces in the process.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include <optional>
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
// on it: the tile, or nothing. The place a move went to says where the gap went too.
void ExpectBoardRead(frmPicturePuzzle& f, const std::string& board, int moved = -1) {
  std::istringstream in(board);
  std::string cell;
  const int gap = GapIn(board);
  for (int h = 0; h < 16 && in >> cell; ++h) {
    SCOPED_TRACE("holder " + std::to_string(h));
    EXPECT_EQ(Description(f.picHolder(h)),
              h == moved ? Where(h) + ". Gap r" + Where(gap).substr(1) + "." : Where(h));
    if (cell == ".") {
      EXPECT_EQ(Name(f.picHolder(h)), "Empty place");
    } else {
      EXPECT_EQ(Name(f.picHolder(h)), "Tile " + cell);
      const rt::Control& tile = f.picImage(std::stoi(cell) - 1);
      EXPECT_EQ(Name(tile), "Tile " + cell);
      EXPECT_EQ(Description(tile), Where(h));
      EXPECT_EQ(Of(tile)->role(), QAccessible::Cell);
      EXPECT_EQ(Of(f.picHolder(h))->role(), QAccessible::Cell);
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
  ExpectBoardRead(f, "15 5 3 14 6 10 . 9 7 4 11 13 1 12 2 8", 5);
  EXPECT_EQ(Description(f.picHolder(5)), "Row 2, column 2. Gap row 2, column 3.");
  EXPECT_EQ(Name(f.lblMoveCount), "Total Moves 1");
  DragAlong(f, {CenterOf(f.picHolder(2)), CenterOf(f.picHolder(6))});  // tile 3 down, by hand
  ExpectBoardRead(f, "15 5 . 14 6 10 3 9 7 4 11 13 1 12 2 8", 6);
  rt::testing::AdvanceClock(72000);
  EXPECT_EQ(Name(f.lblTime), "Duration 0:01:12");
  // Stopped, the tiles stand at home whatever their records say.
  ClickButton(f.cmdStop);
  ExpectBoardRead(f, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .");
}

// The focus goes to the place a move went to, a new one each move, so that a screen reader says
// every move, a tile moved back and forth too, with the tile, its place and the gap.
TEST_F(Read, TheFocusGoesToThePlaceEachMoveWentTo) {
  ClickButton(f.cmdStart);
  ASSERT_EQ(BoardText(f), FirstDeal);
  for (auto [key, place] : {std::pair{Qt::Key_Left, 5}, {Qt::Key_Right, 6}, {Qt::Key_Left, 5}}) {
    QTest::keyClick(window->windowHandle(), key);  // tile 10 between holders 6 and 5
    EXPECT_EQ(window->focusWidget(), rt::testing::WidgetOf(f.picHolder(place)));
    EXPECT_EQ(Name(f.picHolder(place)), "Tile 10");
    EXPECT_EQ(Description(f.picHolder(place)),
              Where(place) + ". Gap r" + Where(11 - place).substr(1) + ".");
  }
}

// Tab stops at the board once, on the place the last move went to (or the tile last clicked),
// at the preview once, then at every button and check box shown, and round again.
TEST_F(Read, TabGoesOnceRoundTheBoardThePreviewAndTheControls) {
  // The stops from the focus on, up to the focus again.
  auto cycle = [&](Qt::Key key) {
    std::vector<QWidget*> stops;
    for (int i = 0; i < 60; ++i) {
      QTest::keyClick(window->windowHandle(), key);
      if (!stops.empty() && window->focusWidget() == stops.front()) break;
      stops.push_back(window->focusWidget());
    }
    return stops;
  };
  auto w = [](const rt::Control& c) { return rt::testing::WidgetOf(c); };
  f.picHolder(0).SetFocus();
  EXPECT_EQ(
      cycle(Qt::Key_Tab),
      (std::vector<QWidget*>{w(f.picImageShow(0)), w(f.cmdStart), w(f.cmdLoadPic), w(f.cmdExit),
                             w(f.chkDispLoadPic), w(f.chkUsePic), w(f.picHolder(0))}));
  ClickButton(f.cmdStart);
  QTest::keyClick(window->windowHandle(), Qt::Key_Left);  // tile 10 into holder 5
  const std::vector<QWidget*> running{w(f.picImageShow(0)), w(f.cmdStart),       w(f.cmdStop),
                                      w(f.cmdExit),         w(f.chkDispLoadPic), w(f.picHolder(5))};
  EXPECT_EQ(cycle(Qt::Key_Tab), running);
  f.picHolder(5).SetFocus();
  std::vector<QWidget*> back(running.rbegin() + 1, running.rend());
  back.push_back(running.back());
  EXPECT_EQ(cycle(Qt::Key_Backtab), back);
  // With the preview hidden during play, Tab passes by what the narrow window leaves out of
  // sight: the preview, and Exit beside it.
  f.chkDispLoadPic.SetValue(rt::vbUnchecked);
  f.picHolder(5).SetFocus();
  EXPECT_EQ(cycle(Qt::Key_Tab), (std::vector<QWidget*>{w(f.cmdStart), w(f.cmdStop),
                                                       w(f.chkDispLoadPic), w(f.picHolder(5))}));
  f.chkDispLoadPic.SetValue(rt::vbChecked);
  Press(f, CenterOf(f.picImage(2)));  // a click on a tile
  Release(f, CenterOf(f.picImage(2)));
  QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
  QTest::keyClick(window->windowHandle(), Qt::Key_Backtab);
  EXPECT_EQ(window->focusWidget(), w(f.picImage(2)));
}

class Told : public Read {
 protected:
  // What no focus shows comes as a notification on the client area, shown.
  std::string Notified() {
    QAccessibleInterface* n = ChildWithRole(ClientOf(window), QAccessible::Notification);
    if (!n || n->state().invisible) return "";
    return n->text(QAccessible::Name).toStdString();
  }
};

TEST_F(Told, StartAndStop) {
  EXPECT_EQ(Notified(), "");
  ClickButton(f.cmdStart);
  ASSERT_EQ(BoardText(f), FirstDeal);
  EXPECT_EQ(Notified(), "Game started, gap at " + Where(FirstDealGap));
  EXPECT_EQ(Where(FirstDealGap), "Row 2, column 2");
  ClickButton(f.cmdStop);
  EXPECT_EQ(Notified(), "Game stopped, all tiles back in place");
}

// B reads the board row by row as it stands on screen, the gap named; the preview is not read.
TEST_F(Told, TheBoardKeyReadsTheBoardRowByRow) {
  QTest::keyClick(window->windowHandle(), Qt::Key_B);
  EXPECT_EQ(Notified(),
            "Row 1: 1, 2, 3, 4. Row 2: 5, 6, 7, 8. Row 3: 9, 10, 11, 12. Row 4: 13, 14, 15, gap.");
  ClickButton(f.cmdStart);
  f.cmdExit.SetFocus();  // wherever the focus is
  QTest::keyClick(window->windowHandle(), Qt::Key_B);
  EXPECT_EQ(Notified(),
            "Row 1: 15, 5, 3, 14. Row 2: 6, gap, 10, 9. Row 3: 7, 4, 11, 13. "
            "Row 4: 1, 12, 2, 8.");
  EXPECT_TRUE(f.cmdStop.Visible()) << "B presses nothing";
  QTest::keyClick(window->windowHandle(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Notified(),
            "Row 1: 15, 5, 3, 14. Row 2: 6, gap, 10, 9. Row 3: 7, 4, 11, 13. "
            "Row 4: 1, 12, 2, 8.")
      << "unchanged: Ctrl+B is not the board key";
}

// Whatever came of a picture the player picked is said; a cancelled dialog says nothing.
TEST_F(Told, APickedPictureLoadedOrNot) {
  const QString good = game.AppDir() + "/good.bmp", bad = game.AppDir() + "/bad.bmp";
  WriteCellPicture(good, 64, 64);
  WriteBytes(bad, "not a picture");
  struct Row {
    const char* name;
    std::optional<std::string> pick;
    std::string told;
  };
  for (const Row& r : std::vector<Row>{
           {"a picture", good.toStdString(), "Picture loaded"},
           {"no picture", bad.toStdString(),
            "Picture not loaded: the file holds no picture the game can read"},
           {"no file", (game.AppDir() + "/gone.bmp").toStdString(),
            "Picture not loaded: the file is not there"},
           {"cancelled", std::nullopt, ""},
       }) {
    SCOPED_TRACE(r.name);
    f.Announce("");  // nothing said yet
    game.host.openAnswers.push_back(r.pick);
    ClickButton(f.cmdLoadPic);
    EXPECT_EQ(Notified(), r.told);
  }
}

// The screen reader hears every key first and may take it for itself; the window gets the
// others, each by its own answer and in the order typed, whatever order the answers come in.
TEST_F(Read, EachKeyGoesOnByItsOwnAnswerInTheOrderTyped) {
  ClickButton(f.cmdStart);
  ASSERT_EQ(BoardText(f), FirstDeal);  // gap on holder 5
  rt::testing::FakeScreenReader reader;
  for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Down})
    QTest::keyClick(window->windowHandle(), k);
  ASSERT_EQ(reader.asked.size(), 6u);  // each key pressed and released
  std::vector<std::string> names;
  for (const auto& k : reader.asked) names.push_back(k.name + (k.press ? " down" : " up"));
  EXPECT_EQ(names, (std::vector<std::string>{"Left down", "Left up", "Up down", "Up up",
                                             "Down down", "Down up"}));
  for (size_t n : {5, 4, 3, 2}) reader.Answer(n, n < 4);  // the reader takes Up, leaves Down
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(BoardText(f), FirstDeal) << "no key before the first one's answer";
  reader.Answer(0, false);
  reader.Answer(1, std::nullopt);  // no answer in time: the key goes on
  QCoreApplication::sendPostedEvents();
  // Left brings tile 10 from holder 6 into 5, Down tile 3 from holder 2 into 6.
  EXPECT_EQ(BoardText(f), "15 5 . 14 6 10 3 9 7 4 11 13 1 12 2 8");
  EXPECT_EQ(Name(f.lblMoveCount), "Total Moves 2");
}

// Alt+S stops the game at once, its shortcut run as the keys come; the Alt press goes on only
// after the reader's answer, later than the S when the reader is slow, and must not leave the
// menu bar holding the keyboard when Alt is let go.
TEST_F(Read, AnAltPressHandedOnLateLeavesTheMenuBarAlone) {
  auto* bar = window->findChild<QMenuBar*>();
  ASSERT_TRUE(bar);
  ClickButton(f.cmdStart);
  QWindow* w = window->windowHandle();
  {
    rt::testing::FakeScreenReader reader;
    auto key = [w](QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers mods, const char* text) {
      qt_handleKeyEvent(w, type, k, mods, text);
      QCoreApplication::processEvents();
    };
    key(QEvent::KeyPress, Qt::Key_Alt, {}, "");  // Alt reads as held from its own press on
    key(QEvent::KeyPress, Qt::Key_S, Qt::AltModifier, "s");
    // The button's shortcut presses it a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.cmdStop.Visible(); }));
    reader.Answer(0, false);  // the Alt press, after its shortcut
    QCoreApplication::processEvents();
    // Let go in the order a quick chord from xdotool lets go: Alt first.
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, "");
    key(QEvent::KeyRelease, Qt::Key_S, {}, "s");
    for (size_t n = 1; n < reader.asked.size(); ++n) reader.Answer(n, false);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(bar->activeAction(), nullptr);
  EXPECT_FALSE(bar->hasFocus());
  // The keys are the board's again: Enter deals, an arrow moves.
  rt::testing::ResetRnd();
  QTest::keyClick(w, Qt::Key_Return);
  QTest::keyClick(w, Qt::Key_Left);
  EXPECT_EQ(BoardText(f), "15 5 3 14 6 10 . 9 7 4 11 13 1 12 2 8");
}

}  // namespace
