// The About window: the two-second splash at start-up, and the Help menu's About.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWindow>

#include "runtime/basic.h"
#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"
#include "tests/support/started_game.h"

namespace {

// A form with no window counts as not shown, so this can be asked before a form is loaded and
// after it is unloaded.
bool Shown(const rt::Form& f) {
  QWidget* w = rt::testing::WindowOf(f);
  return w && w->isVisible();
}

TEST(Splash, StandsAloneUntilItsTimerClosesItAtTwoSeconds) {
  GameFixture game;
  bool mainHidden = false, loadedAt1999 = false;
  // The handler runs in the middle of Start(), while the splash is up, so what holds only then is
  // checked here or kept in locals for after Start() returns.
  game.host.onModal = [&](rt::Form& form) {
    EXPECT_EQ(&form, &game.about);
    EXPECT_EQ(game.about.Caption(), "About Tavro Puzzle");
    EXPECT_TRUE(Shown(game.about));
    mainHidden = !Shown(game.main);
    // On the real clock too: Qt's default timers may fire 5 % early.
    EXPECT_EQ(rt::testing::TimerOf(game.about.timerTimeout)->timerType(), Qt::PreciseTimer);
    // One millisecond short of the tick: 1999 must leave the splash loaded, and the 1 that follows
    // makes exactly 2000. The state has to be read between the two steps.
    rt::testing::AdvanceClock(1999);
    loadedAt1999 = game.about.IsLoaded();
    rt::testing::AdvanceClock(1);
  };
  game.Start();
  EXPECT_TRUE(mainHidden);
  EXPECT_TRUE(loadedAt1999);
  EXPECT_FALSE(game.about.IsLoaded()) << "the first tick unloaded it";
  EXPECT_TRUE(Shown(game.main));
  EXPECT_EQ(game.main.Width(), frmPicturePuzzle::WideWidth) << "the start-up went on";
}

TEST(Splash, OkBeforeTheTickGoesOnAtOnceAndNoTickFollows) {
  GameFixture game;
  game.host.onModal = [&](rt::Form&) {
    rt::testing::AdvanceClock(300);
    ClickButton(game.about.cmdOK);
    EXPECT_FALSE(game.about.IsLoaded());
  };
  game.Start();
  EXPECT_TRUE(Shown(game.main));
  // Runs the clock far past the 2000 mark, so a tick still pending from the splash would show up
  // here. The single entry in modalForms shows that the splash was not opened again.
  rt::testing::AdvanceClock(5000);
  EXPECT_FALSE(game.about.IsLoaded());
  EXPECT_EQ(game.host.modalForms.size(), 1u);
}

TEST(Splash, TheCloseBoxAndEnterOnOkCloseItToo) {
  // Each way gets a game of its own, as the splash comes up during Start().
  for (const char* way : {"close box", "enter"}) {
    SCOPED_TRACE(way);
    GameFixture game;
    game.host.onModal = [&](rt::Form&) {
      // The key goes to the window, not to a named button. Had it pressed cmdInfo, the default
      // button, the window would only have grown and stayed loaded.
      if (std::string(way) == "enter")
        QTest::keyClick(rt::testing::WindowOf(game.about), Qt::Key_Return);
      else rt::testing::WindowOf(game.about)->close();
      EXPECT_FALSE(game.about.IsLoaded());
    };
    game.Start();
    EXPECT_TRUE(Shown(game.main));
  }
}

TEST(Splash, MoreInfoMakesItTallerButNotLonger) {
  GameFixture game;
  game.host.onModal = [&](rt::Form&) {
    ClickButton(game.about.cmdInfo);
    // A second press changes nothing: the height is the same 5595 as after one, not a further step
    // down.
    ClickButton(game.about.cmdInfo);
    EXPECT_EQ(game.about.Height(), 5595);
    // At 15 twips to a pixel the client area is 351 pixels high. lblInfo(3) starts at 4800 and is
    // 465 high, which ends at the same 5265; the other 330 of the 5595 are title bar and borders.
    EXPECT_EQ(rt::testing::ClientOf(game.about)->height() * 15, 5265) << "down to lblInfo(3)";
    // The tick still closes the taller window, so More Info does not stop the timer.
    rt::testing::AdvanceClock(2000);
  };
  game.Start();
  EXPECT_FALSE(game.about.IsLoaded());
}

using AboutCommand = StartedGame;

TEST_F(AboutCommand, OpensCompactFromItsDesignEveryTimeAndNeverClosesByItself) {
  // The checks sit in the handler and would pass unseen if it never ran; the count shows that it
  // ran for both openings.
  int opened = 0;
  game.host.onModal = [&](rt::Form&) {
    ++opened;
    frmAbout& a = game.about;
    EXPECT_FALSE(a.timerTimeout.Enabled());
    // The first opening leaves the window at 5595, so finding 3420 again on the second shows that
    // the form starts afresh from its design.
    EXPECT_EQ(a.Height(), 3420);
    EXPECT_EQ(rt::testing::ClientOf(a)->size(), QSize(419, 206));
    EXPECT_EQ(rt::testing::WindowOf(a)->focusWidget(), rt::testing::WidgetOf(a.cmdOK));
    rt::testing::AdvanceClock(60000);
    EXPECT_TRUE(a.IsLoaded()) << "no timer: it waits for the player";
    // Esc presses More Info, the cancel button: taller, still open.
    QTest::keyClick(rt::testing::WindowOf(a), Qt::Key_Escape);
    EXPECT_EQ(a.Height(), 5595);
    EXPECT_TRUE(a.IsLoaded());
    ClickButton(a.cmdOK);
    EXPECT_FALSE(a.IsLoaded());
  };
  ChooseMenu(game.main.mnuAbout);
  ChooseMenu(game.main.mnuAbout);
  EXPECT_EQ(opened, 2);
}

TEST_F(AboutCommand, MoreInfoLeavesTheWindowWhereThePlayerMovedIt) {
  game.host.onModal = [&](rt::Form&) {
    QWidget* window = rt::testing::WindowOf(game.about);
    // Taken from where the window stands, so the move is a real one wherever it opened.
    const QPoint moved = window->geometry().topLeft() + QPoint(200, 90);
    window->windowHandle()->setPosition(moved);
    // Lets the move reach the widget before the press, which would otherwise work from the old
    // position.
    QCoreApplication::processEvents();
    ClickButton(game.about.cmdInfo);
    EXPECT_EQ(game.about.Height(), 5595);
    EXPECT_EQ(window->geometry().topLeft(), moved);
    // Left() is in twips and counts from 3 pixels left of the client edge, where the frame begins:
    // a client edge at x = 356 gives 353 * 15 = 5295.
    EXPECT_EQ(game.about.Left(), (moved.x() - 3) * 15);
  };
  ChooseMenu(game.main.mnuAbout);
}

TEST_F(AboutCommand, ADoubleClickOnMoreInfoIsTwoPresses) {
  game.host.onModal = [&](rt::Form&) {
    DoubleClick(game.about.cmdInfo);
    // One press gives this height too; what counts is that the second neither shrinks the window
    // again nor closes it.
    EXPECT_EQ(game.about.Height(), 5595);
    EXPECT_TRUE(game.about.IsLoaded());
  };
  ChooseMenu(game.main.mnuAbout);
}

TEST_F(AboutCommand, IsAFixedToolWindowLaidOutAsDesigned) {
  game.host.onModal = [&](rt::Form&) {
    frmAbout& a = game.about;
    QWidget* window = rt::testing::WindowOf(a);
    EXPECT_TRUE(window->windowFlags() & Qt::Tool);
    EXPECT_FALSE(window->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes leave the player no room to resize it.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The design position is that of the client area, not of the frame: 2340 and 1890 twips put
    // its corner at pixel (156, 126).
    EXPECT_EQ(rt::testing::ClientOf(a)->mapToGlobal(QPoint(0, 0)), QPoint(2340 / 15, 1890 / 15));
    struct Row {
      rt::Control& control;
      int left, top, width, height;
    };
    // Design values in twips, all multiples of 15, so the division loses nothing: cmdOK lands at
    // (312, 128), 84 by 23 pixels. lblInfo(3), at pixel 320, is in place although the compact
    // client area ends at 206.
    for (const Row& r :
         {Row{a.cmdOK, 4680, 1920, 1260, 345}, Row{a.cmdInfo, 4680, 2520, 1260, 345},
          Row{a.lblTitle, 1560, 120, 3405, 480}, Row{a.lblInfo(3), 240, 4800, 5685, 465},
          Row{a.lblCopyright(3), 1920, 600, 2655, 345}}) {
      SCOPED_TRACE(r.control.Name());
      EXPECT_EQ(rt::testing::WidgetOf(r.control)->geometry(),
                QRect(r.left / 15, r.top / 15, r.width / 15, r.height / 15));
    }
    EXPECT_EQ(a.lblTitle.Caption(), "Tavro Puzzle");
    EXPECT_EQ(a.lblVersion.Caption(), "Version 1.01");
    EXPECT_EQ(a.lblInfo(0).Caption(), "This application may be freely distributed.");
    EXPECT_EQ(a.lblInfo(3).Caption(), "Enjoy !!!");
    // Enter and Esc both belong to More Info by default, so OK answers Enter only while it has the
    // focus.
    EXPECT_TRUE(a.cmdInfo.Default() && a.cmdInfo.Cancel());
    EXPECT_FALSE(a.cmdOK.Default() || a.cmdOK.Cancel());
  };
  ChooseMenu(game.main.mnuAbout);
}

// The real host's modal loop: the window manager keeps a modal window with the window that
// opened it (minimising one minimises both) only if it is transient for that window.
TEST(RealModal, TheAboutWindowBelongsToTheWindowThatOpenedItAndTheSplashToNone) {
  GameFixture game;
  // With the fixture's host taken out, onModal is not called and the real modal loop runs instead.
  rt::SetHost(nullptr);
  QWindow* splashOwner = nullptr;
  bool splashShown = false;
  // Queued before Start(), which does not return while the splash is up; the timer fires inside
  // the modal loop. The owner is read there, while the window still exists.
  QTimer::singleShot(0, [&] {
    splashShown = Shown(game.about);
    splashOwner = rt::testing::WindowOf(game.about)->windowHandle()->transientParent();
    rt::testing::AdvanceClock(2000);
  });
  game.Start();
  // splashOwner starts as null and is expected to be null, so only this flag proves that the
  // queued function ran.
  EXPECT_TRUE(splashShown);
  EXPECT_EQ(splashOwner, nullptr) << "the main window is not shown yet";
  ASSERT_TRUE(Shown(game.main));

  QWindow* aboutOwner = nullptr;
  QTimer::singleShot(0, [&] {
    aboutOwner = rt::testing::WindowOf(game.about)->windowHandle()->transientParent();
    // The menu's About has no timer, so this press is what ends the modal loop and lets ChooseMenu
    // return.
    ClickButton(game.about.cmdOK);
  });
  ChooseMenu(game.main.mnuAbout);
  rt::SetHost(&game.host);
  EXPECT_FALSE(game.about.IsLoaded());
  EXPECT_EQ(aboutOwner, rt::testing::WindowOf(game.main)->windowHandle());
}

TEST(AboutArtwork, ShowsThePicturesBesideTheProgramAtTheirOwnSize) {
  GameFixture game;
  // The pictures must be in the program's folder before Start(), which loads the form that shows
  // them.
  for (const char* file : {"about-art.gif", "about-emblem.bmp"})
    QFile::copy(QStringLiteral(TAVRO_ASSETS) + "/" + file, game.appDir.filePath(file));
  game.host.onModal = [&](rt::Form&) {
    // In pixels, 57 by 63 for the first picture and 75 by 73 for the second.
    EXPECT_EQ(game.about.picIcon(0).Width(), 855);
    EXPECT_EQ(game.about.picIcon(0).Height(), 945);
    EXPECT_EQ(game.about.picIcon(1).Width(), 1125);
    EXPECT_EQ(game.about.picIcon(1).Height(), 1095);
    const QImage shot = rt::testing::ClientOf(game.about)->grab().toImage();
    // The artwork's clear corner shows the window's light cyan; its tiles do not.
    EXPECT_EQ(shot.pixelColor(8 + 1, 8 + 1), QColor(192, 255, 255));
    EXPECT_NE(shot.pixelColor(8 + 10, 8 + 10), QColor(192, 255, 255));
    rt::testing::AdvanceClock(2000);
  };
  game.Start();
}

}  // namespace
