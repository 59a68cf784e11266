// What the player sees of the controls on any desktop: captions and outlines that stand out
// from their fixed backgrounds whatever the theme's colours, and the keyboard's focus marked
// only when the keyboard brought it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"
#include "tests/support/started_game.h"

namespace {

// The contrast ratio of two colours, by their relative luminance.
double Luminance(QColor c) {
  auto channel = [](double v) {
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The colour within the rectangle that stands out most from the background: the core of a
// caption's strokes, or an outline.
double MostContrast(const QImage& image, const QRect& area, QColor background) {
  double most = 1;
  const QRect r = area & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      most = std::max(most, Contrast(image.pixelColor(x, y), background));
  return most;
}
// The control's rectangle in its window's client area.
QRect InClient(const rt::Control& c) {
  QWidget* w = rt::testing::WidgetOf(c);
  return QRect(w->mapTo(rt::testing::ClientOf(c.Parent()), QPoint(0, 0)), w->size());
}

struct Theme {
  const char* name;
  QPalette palette;
};

void PrintTo(const Theme& theme, std::ostream* os) { *os << theme.name; }

QPalette Colours(QColor window, QColor text, QColor base, QColor highlight) {
  QPalette p(window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::Highlight, highlight);
  return p;
}

class EveryTheme : public ::testing::TestWithParam<Theme> {
 protected:
  void SetUp() override {
    saved = QApplication::palette();
    QApplication::setPalette(GetParam().palette);
    game.Start();
  }
  void TearDown() override { QApplication::setPalette(saved); }
  QPalette saved;
  GameFixture game;
  frmPicturePuzzle& f = game.main;
};

TEST_P(EveryTheme, CaptionsAndBoxOutlinesStandOutFromTheirBackgrounds) {
  const QImage shot = GrabClient(f);
  const QColor yellow(255, 255, 192), cyan(192, 255, 255);
  for (rt::CheckBox* box : {&f.chkDispLoadPic, &f.chkUsePic}) {
    SCOPED_TRACE(box->Name());
    auto* w = static_cast<QCheckBox*>(rt::testing::WidgetOf(*box));
    QStyleOptionButton option;
    option.initFrom(w);
    const QPoint at = InClient(*box).topLeft();
    const QRect caption =
        w->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, w).translated(at);
    const QRect indicator =
        w->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, w).translated(at);
    EXPECT_GE(MostContrast(shot, caption, yellow), 4.5);
    // The outline: the box's left edge, a pixel wide, where the style draws it.
    EXPECT_GE(MostContrast(shot, QRect(indicator.left(), indicator.center().y() - 2, 2, 4), yellow),
              3.0);
    EXPECT_EQ(shot.pixelColor(InClient(*box).topRight() + QPoint(-1, 1)), yellow)
        << "the background stays the window's";
  }
  for (rt::Label* label : {&f.lblMoves, &f.lblDuration}) {
    SCOPED_TRACE(label->Name());
    ClickButton(f.cmdStart);
    const QImage running = GrabClient(f);
    EXPECT_GE(MostContrast(running, InClient(*label).adjusted(2, 2, -2, -2), cyan), 4.5);
    ClickButton(f.cmdStop);
  }
  // The buttons follow the theme: its text on its face.
  const QRect start = InClient(f.cmdStart);
  const QColor face = shot.pixelColor(start.topLeft() + QPoint(4, start.height() / 2));
  EXPECT_GE(MostContrast(shot, start.adjusted(4, 4, -4, -4), face), 4.5);
}

INSTANTIATE_TEST_SUITE_P(
    , EveryTheme,
    ::testing::Values(Theme{"light", QPalette(QColor(239, 239, 239))},
                      Theme{"dark", Colours(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec),
                                            QColor(0x2d, 0x2d, 0x2d), QColor(0x15, 0x53, 0x9e))},
                      Theme{"high_contrast", Colours(Qt::white, Qt::black, Qt::white, Qt::black)},
                      Theme{"high_contrast_inverse",
                            Colours(Qt::black, Qt::white, Qt::black, Qt::yellow)}),
    [](const auto& info) { return std::string(info.param.name); });

class FocusMark : public StartedGame {
 protected:
  QWindow* Window() { return rt::testing::WindowOf(f)->windowHandle(); }
  void Click(const rt::Control& c) {
    Press(f, CenterOf(c));
    Release(f, CenterOf(c));
  }
  // The four rings inside a cell's border on its right edge, where no number is drawn: white,
  // black, black, white.
  bool Marked(const QImage& shot, const rt::Control& c) {
    const QRect r = InClient(c);
    const int y = r.center().y();
    return shot.pixelColor(r.right() - 1, y) == Qt::white &&
           shot.pixelColor(r.right() - 2, y) == Qt::black &&
           shot.pixelColor(r.right() - 3, y) == Qt::black &&
           shot.pixelColor(r.right() - 4, y) == Qt::white;
  }
};

TEST_F(FocusMark, ShowsWhenTheKeyboardBringsTheFocusAndNeverInPlayByMouse) {
  const QImage untouched = GrabClient(f);
  // A click gives a tile the focus, as it always did, and shows nothing new.
  Click(f.picImage(5));
  ASSERT_EQ(QApplication::focusWidget(), rt::testing::WidgetOf(f.picImage(5)));
  EXPECT_EQ(GrabClient(f), untouched);
  // Tab takes it to the next tile, which shows the mark, and nothing else changes.
  QTest::keyClick(Window(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), rt::testing::WidgetOf(f.picImage(6)));
  const QImage tabbed = GrabClient(f);
  EXPECT_TRUE(Marked(tabbed, f.picImage(6)));
  const QRect tile = InClient(f.picImage(6));
  for (int y = 0; y < tabbed.height(); ++y)
    for (int x = 0; x < tabbed.width(); ++x)
      if (!tile.contains(x, y) && tabbed.pixel(x, y) != untouched.pixel(x, y))
        FAIL() << "changed outside the focused tile at " << x << ", " << y;
  // The pointer takes the mark away, wherever it presses.
  Click(f.picImage(6));
  EXPECT_EQ(GrabClient(f), untouched);

  // In a game the arrows move the focus with the tile, and it shows; a drag does not.
  ClickButton(f.cmdStart);
  ASSERT_EQ(BoardText(f), FirstDeal);
  QTest::keyClick(Window(), Qt::Key_Left);  // the tile right of the gap slides into it
  const rt::Control& moved = f.picImage(9);
  ASSERT_EQ(QApplication::focusWidget(), rt::testing::WidgetOf(moved));
  EXPECT_TRUE(Marked(GrabClient(f), moved));
  DragAlong(f, {CenterOf(f.picHolder(FirstDealGap)), CenterOf(f.picHolder(FirstDealGap + 1))});
  ASSERT_EQ(f.lblMoveCount.Caption(), "2");
  ASSERT_EQ(QApplication::focusWidget(), rt::testing::WidgetOf(moved));
  EXPECT_FALSE(Marked(GrabClient(f), moved));
}

TEST_F(FocusMark, APlaceUnderATileThatTabReachesIsMarkedOnTheTile) {
  QWidget* place = rt::testing::WidgetOf(f.picHolder(1));
  for (int i = 0; i < 60 && QApplication::focusWidget() != place; ++i)
    QTest::keyClick(Window(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), place);
  const QImage shot = GrabClient(f);
  EXPECT_TRUE(Marked(shot, f.picImage(1)));
  EXPECT_FALSE(Marked(shot, f.picImage(0)));
  QTest::keyClick(Window(), Qt::Key_Tab);
  EXPECT_FALSE(Marked(GrabClient(f), f.picImage(1))) << "the mark leaves with the focus";
}

TEST_F(FocusMark, AButtonReachedByTabIsRingedInTheThemesButtonText) {
  QWidget* start = rt::testing::WidgetOf(f.cmdStart);
  for (int i = 0; i < 60 && QApplication::focusWidget() != start; ++i)
    QTest::keyClick(Window(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), start);
  const QRect r = InClient(f.cmdStart);
  EXPECT_EQ(GrabClient(f).pixelColor(r.left() + 3, r.center().y()),
            start->palette().color(QPalette::ButtonText));
  Click(f.picHolder(0));
  ClickButton(f.cmdLoadPic);  // cancelled: the scripted dialog has no answer
  EXPECT_NE(GrabClient(f).pixelColor(InClient(f.cmdLoadPic).left() + 3,
                                     InClient(f.cmdLoadPic).center().y()),
            start->palette().color(QPalette::ButtonText));
}

}  // namespace
