// The run-time rules the game is written against, each pinned by a table or a small form.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <tuple>
#include <type_traits>

#include "runtime/basic.h"
#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"

namespace {

// Each property takes the constants of its own kind: a number, or a constant meant for another
// property, does not compile. Read off the setter's parameter, which a call converts to.
template <class Own, class... Others, class Object, class Parameter>
constexpr bool TakesOnly(void (Object::*)(Parameter)) {
  // Only implicit conversions count here, just as in a call to the setter. The fold demands that
  // every type in Others fails to convert; Object and Parameter are deduced from the member
  // pointer.
  return std::is_convertible_v<Own, Parameter> &&
         (!std::is_convertible_v<Others, Parameter> && ...);
}
static_assert(TakesOnly<rt::DragModeValue, int, rt::AlignmentValue>(&rt::Control::SetDragMode));
static_assert(TakesOnly<rt::AlignmentValue, int, rt::AlignValue>(&rt::Label::SetAlignment));
static_assert(TakesOnly<rt::BackStyleValue, int, rt::BorderStyleValue>(&rt::Label::SetBackStyle));
// With bool refused as well as int, SetValue(true) does not compile and callers have to name a
// check box constant.
static_assert(TakesOnly<rt::CheckBoxValue, int, bool>(&rt::CheckBox::SetValue));
static_assert(
    TakesOnly<rt::BorderStyleValue, int, rt::FormBorderValue>(&rt::PictureBox::SetBorderStyle));
static_assert(TakesOnly<rt::FormBorderValue, int, rt::BorderStyleValue>(&rt::Form::SetBorderStyle));
static_assert(TakesOnly<rt::FormShowValue, int>(&rt::Form::Show));

// Leading blanks are skipped and reading stops at the first character that cannot continue the
// number: "1e" has no exponent digits and gives 1, "-" has no digits and gives 0.
TEST(Val, ReadsTheLeadingDecimalNumber) {
  const std::vector<std::pair<const char*, double>> rows = {
      {"", 0},   {"0", 0},     {"15", 15},   {"  7", 7}, {"12abc", 12}, {"abc", 0}, {"-3", -3},
      {"+4", 4}, {"2.5", 2.5}, {"1e2", 100}, {"1e", 1},  {".5", 0.5},   {"-", 0},   {"9 ", 9},
  };
  // Exact comparison is fine, since every expected value, 2.5 and 0.5 included, has an exact
  // binary form.
  for (auto [text, value] : rows) EXPECT_EQ(rt::Val(text), value) << '"' << text << '"';
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const std::vector<std::pair<double, long long>> rows = {
      {0.5, 0},   {1.5, 2},  {2.5, 2},  {14.5, 14},  {7.5, 8},   {-0.5, 0},
      {-1.5, -2}, {0.49, 0}, {0.51, 1}, {14.99, 15}, {2.4999, 2}};
  for (auto [value, whole] : rows) EXPECT_EQ(rt::RoundHalfEven(value), whole) << value;
  EXPECT_EQ(rt::CInt(14.5), 14);
  // A value too large for the result raises an error instead of wrapping round.
  EXPECT_THROW(rt::CInt(40000), rt::Error);
}

TEST(Format, ShowsTheTimeOfDayOfADifference) {
  // Times are fractions of a day, so one second is 1/86400.
  const double second = 1.0 / 86400;
  // Whole days drop out: 86405 seconds show as 0:00:05. The last row subtracts two values near
  // 46000, where doubles lie about 0.6 microseconds apart, so the difference may fall a hair short
  // of 3723 seconds; plain cutting off could then show 1:02:02.
  const std::vector<std::pair<double, const char*>> rows = {
      {0, "0:00:00"},
      {3723 * second, "1:02:03"},
      {(86400 + 5) * second, "0:00:05"},
      {(86400 - 1) * second, "23:59:59"},
      {0.999 * second, "0:00:00"},  // a clock shows whole seconds reached
      {46000.25 + 3723 * second - 46000.25, "1:02:03"},
  };
  for (auto [days, text] : rows) EXPECT_EQ(rt::Format(days, "h:mm:ss"), text) << days;
  EXPECT_EQ(rt::Format(3723 * second, "hh:mm:ss"), "01:02:03");
}

TEST(Now, DifferencesAreElapsedTimeWhateverTheWallClockDoes) {
  // Builds the local time as a day number independently of rt::Now: the day number of 1 January
  // 1970, plus the UTC milliseconds since then, plus the local offset from UTC, all in days.
  const double wall = 25569.0 + QDateTime::currentDateTime().toMSecsSinceEpoch() / 86400000.0 +
                      QDateTime::currentDateTime().offsetFromUtc() / 86400.0;
  const double start = rt::Now();
  EXPECT_NEAR(start, wall, 2.0 / 86400) << "the local date and time";
  const std::vector<std::pair<const char*, long long>> rows = {
      {"the clock set back ten minutes", -10 * 60 * 1000},
      {"daylight-saving time begins", 3600 * 1000},
      {"the clock set on a day", 86400 * 1000},
  };
  // A Now that followed the wall clock would fall below start when it is set back ten minutes, and
  // would show 1:00:00 when it jumps ahead an hour.
  for (auto [name, offset] : rows) {
    SCOPED_TRACE(name);
    rt::testing::SetWallClockOffset(offset);
    const double now = rt::Now();
    EXPECT_GE(now, start);
    EXPECT_EQ(rt::Format(now - start, "h:mm:ss"), "0:00:00");
  }
  // The offset is shared by the whole process, so it goes back to zero for the tests that follow.
  rt::testing::SetWallClockOffset(0);
}

TEST(Rnd, StartsFromTheSameStateAndStaysInRange) {
  rt::testing::ResetRnd();
  std::vector<double> first;
  for (int i = 0; i < 1000; ++i) first.push_back(rt::Rnd());
  rt::testing::ResetRnd();
  // Both runs must agree draw by draw; the assertion stops at the first difference, after which
  // the sequences would differ anyway.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rt::Rnd(), first[i]);
  for (double v : first) ASSERT_TRUE(v >= 0 && v < 1);
  // Queued values come first and leave the sequence where it was.
  rt::testing::ResetRnd();
  // The third draw below must equal first[0], not first[2]: serving the two queued values has not
  // advanced the generator.
  rt::testing::QueueRnd({0.25, 0.75});
  EXPECT_EQ(rt::Rnd(), 0.25);
  EXPECT_EQ(rt::Rnd(), 0.75);
  EXPECT_EQ(rt::Rnd(), first[0]);
}

// Fields between bars alternate between description and patterns, so eight fields make four
// choices, and semicolons split the patterns of one choice.
TEST(Filter, SplitsIntoChoices) {
  const auto filters =
      rt::ParseFilter("Bitmap|*.bmp|JPEG|*.jpg|GIF|*.gif|All Picture Types|*.bmp;*.jpg;*.gif");
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(filters.size(), 4u);
  EXPECT_EQ(filters[1].description, "JPEG");
  EXPECT_EQ(filters[3].patterns, (std::vector<std::string>{"*.bmp", "*.jpg", "*.gif"}));
}

// A small window with one control of each kind the rules speak of.
class Probe final : public rt::Form {
 public:
  // The handlers are attached once, in the constructor, and still work after an unload, whereas
  // Design runs again at each load. That is why property values belong there and handlers here.
  Probe() : rt::Form("Probe") {
    chk.Click = [this] { ++clicks; };
    cmd.Click = [this] { ++buttonClicks; };
    mnuItem.Click = [this] { ++menuClicks; };
    // The count goes up before onTick runs, so a callback that unloads the form is still counted.
    tmr.Tick = [this] {
      ++ticks;
      if (onTick) onTick();
    };
    // The casts give the list one element type, as controls of different classes share only the
    // base. Just these four controls and the form itself record drag events.
    for (rt::Control* c : {static_cast<rt::Control*>(&a), static_cast<rt::Control*>(&b),
                           static_cast<rt::Control*>(&lbl), static_cast<rt::Control*>(&panel)}) {
      // Each entry reads "name:state", with 0 for entering, 1 for leaving and 2 for moving within
      // the target. The argument s is the control being dragged, so a cancel from inside the
      // handler goes to the source and not to the target c.
      c->DragOver = [this, c](rt::Control& s, int, int, int state) {
        events.push_back(c->Name() + ":" + std::to_string(state));
        if (cancelOn == c->Name()) s.Drag(rt::vbCancel);
      };
      c->DragDrop = [this, c](rt::Control&, int, int) { events.push_back(c->Name() + ":drop"); };
    }
    DragOver = [this](rt::Control& s, int, int, int state) {
      events.push_back("form:" + std::to_string(state));
      if (cancelOn == "form") s.Drag(rt::vbCancel);
    };
  }
  // Sizes are in twips, 15 to a pixel. The drag tests aim at fixed points in this layout, so
  // moving a control here changes the events they expect.
  void Design() override {
    SetWidth(6000);
    SetHeight(4000);
    auto place = [](rt::Control& c, int left, int top, int width, int height) {
      c.Move(left, top);
      c.SetWidth(width);
      c.SetHeight(height);
    };
    // Box a spans 150 to 915 across and b 1500 to 2265. A pointer at x 500 is therefore on a, at
    // 1800 on b, and at 1200 on the bare window between them.
    for (auto [box, left] : {std::pair{&a, 150}, std::pair{&b, 1500}}) {
      place(*box, left, 150, 765, 765);
      box->SetDragMode(rt::vbAutomatic);
    }
    // The label covers x 150 to 3150 and y 1500 to 2100; the panel overlaps it from x 1500 to
    // 3000. So (500, 1700) meets the label alone and (2000, 1700) meets both.
    place(lbl, 150, 1500, 3000, 600);
    place(panel, 1500, 1500, 1500, 1500);
    chk.SetValue(rt::vbChecked);  // a design value raises nothing
    chk.SetCaption("Option");
    place(chk, 150, 3000, 1200, 300);
    place(cmd, 1500, 3000, 1200, 375);
    mnuItem.SetCaption("Item");
    tmr.SetInterval(500);
    // Read at every load, so a test changes the icons while the form is unloaded and then loads
    // it.
    if (!icons.empty()) SetIcon(icons);
  }
  rt::PictureBox a{*this, "a"};
  rt::PictureBox b{*this, "b"};
  rt::Label lbl{*this, "lbl"};
  rt::PictureBox panel{*this, "panel"};  // in front of the label where they overlap
  rt::CheckBox chk{*this, "chk"};
  rt::CommandButton cmd{*this, "cmd"};
  rt::Menu mnu{*this, "mnu"};
  // Takes mnu as its parent, so mnu has to be declared, and thereby constructed, first.
  rt::Menu mnuItem{mnu, "mnuItem"};
  rt::Timer tmr{*this, "tmr"};
  rt::ControlArray<rt::PictureBox> arr{*this, "arr", 2};
  int clicks = 0, buttonClicks = 0, menuClicks = 0, ticks = 0;
  std::function<void()> onTick;
  std::vector<std::string> events;
  std::string cancelOn;
  std::vector<std::string> icons;  // set at design when there are any
};

// The host is declared before the form, so it is constructed earlier and destroyed later than p.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // From here time moves only through AdvanceClock, which makes the tick counts exact. A test
    // that needs real time switches back itself.
    rt::testing::UseManualClock(0);
    p.Show();
  }
  void TearDown() override {
    // A test may end with its form unloaded and no window left, hence the check. The release keeps
    // a button still held down by one test from leaking into the next.
    if (QWidget* w = rt::testing::WindowOf(p))
      QTest::mouseRelease(w->windowHandle(), Qt::LeftButton);
    p.Unload();
    rt::testing::UseRealClock();
  }
  // Turns twips into whole pixels, cutting off the remainder: 500 gives 33 and 1800 gives 120.
  QPoint At(int xTwips, int yTwips) { return {xTwips / 15, yTwips / 15}; }
  ScriptedHost host;
  Probe p;
};

TEST_F(ProbeTest, CheckBoxRaisesClickOnEveryRealChangeOnly) {
  EXPECT_EQ(p.chk.Value(), 1);
  EXPECT_EQ(p.clicks, 0);
  p.chk.SetValue(rt::vbChecked);
  EXPECT_EQ(p.clicks, 0) << "the same value raises nothing";
  p.chk.SetValue(rt::vbUnchecked);
  EXPECT_EQ(p.clicks, 1) << "code changing the value raises Click";
  EXPECT_EQ(p.chk.Value(), 0);
  QTest::mouseClick(rt::testing::WidgetOf(p.chk), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(p.clicks, 2) << "so does the user";
  EXPECT_EQ(p.chk.Value(), 1);
}

// Qt toggles a checkable action when it is triggered, so the mark has to be held against that.
// Both the property and the action are checked, as they could drift apart.
TEST_F(ProbeTest, MenuMarkChangesOnlyWhenCodeSetsIt) {
  QAction* action = rt::testing::ActionOf(p.mnuItem);
  action->trigger();
  EXPECT_EQ(p.menuClicks, 1);
  EXPECT_FALSE(p.mnuItem.Checked());
  EXPECT_FALSE(action->isChecked());
  p.mnuItem.SetChecked(true);
  EXPECT_EQ(p.menuClicks, 1) << "setting the mark raises nothing";
  action->trigger();
  EXPECT_TRUE(p.mnuItem.Checked());
  EXPECT_TRUE(action->isChecked()) << "choosing the item does not clear the mark";
}

TEST_F(ProbeTest, MissingArrayElementRaisesATrappableError340) {
  EXPECT_NO_THROW(p.arr(1));
  // The array has two elements, 0 and 1: -1 lies just below the range, 2 just past it and 15 far
  // outside.
  for (int missing : {-1, 2, 15}) {
    try {
      p.arr(missing);
      ADD_FAILURE() << missing;
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.Number(), 340);
    }
  }
}

TEST_F(ProbeTest, TimerRecursWhileEnabledAndStopsWhenDisabledOrUnloaded) {
  p.tmr.SetEnabled(true);
  // One millisecond short of the 500 interval gives no tick and the next one does. A further 1000
  // brings the ticks due at 1000 and 1500, three in all.
  rt::testing::AdvanceClock(499);
  EXPECT_EQ(p.ticks, 0);
  rt::testing::AdvanceClock(1);
  EXPECT_EQ(p.ticks, 1);
  rt::testing::AdvanceClock(1000);
  EXPECT_EQ(p.ticks, 3);
  p.tmr.SetEnabled(false);
  rt::testing::AdvanceClock(5000);
  EXPECT_EQ(p.ticks, 3);
  // A tick that takes long is not re-entered by the next one.
  int depth = 0, deepest = 0;
  // The callback itself moves the clock on by four intervals, so further ticks fall due while the
  // first is running. The depth check keeps the test from recursing without end should one of them
  // get in.
  p.onTick = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (depth == 1) rt::testing::AdvanceClock(2000);
    --depth;
  };
  p.tmr.SetEnabled(true);
  rt::testing::AdvanceClock(500);
  EXPECT_EQ(deepest, 1);
  // The form is unloaded from within its own tick. Without the stop, 2000 milliseconds would bring
  // four ticks instead of one.
  p.onTick = [&] { p.Unload(); };
  const int before = p.ticks;
  rt::testing::AdvanceClock(2000);
  EXPECT_EQ(p.ticks, before + 1) << "unloading its window stops the timer";
}

// The splash must not close before its two seconds: Qt's default timers may fire 5 % early.
TEST_F(ProbeTest, OnTheRealClockTheFirstTickComesNoEarlierThanItsInterval) {
  // Undoes the manual clock of SetUp, since this test measures elapsed time.
  rt::testing::UseRealClock();
  ASSERT_EQ(rt::testing::TimerOf(p.tmr)->timerType(), Qt::PreciseTimer);
  p.tmr.SetInterval(100);
  for (int run = 0; run < 5; ++run) {
    const int before = p.ticks;
    // Taken before the timer is enabled, so the measured time can only be longer than the timer's
    // own wait, and a failure means a truly early tick.
    const auto armed = std::chrono::steady_clock::now();
    p.tmr.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.ticks > before; }, 5000));
    const auto elapsed = std::chrono::steady_clock::now() - armed;
    p.tmr.SetEnabled(false);
    EXPECT_GE(elapsed, std::chrono::milliseconds(100)) << "run " << run;
  }
}

TEST_F(ProbeTest, UnloadRestoresDesignValuesAtTheNextLoad) {
  p.chk.SetValue(rt::vbUnchecked);
  p.a.SetTag("x");
  p.Unload();
  EXPECT_FALSE(p.IsLoaded());
  // The read itself triggers the load, so the tag is already the design value and the "x" set
  // before the unload is gone.
  EXPECT_EQ(p.a.Tag(), "") << "touching a control loads its window again";
  EXPECT_TRUE(p.IsLoaded());
  EXPECT_EQ(p.chk.Value(), 1);
  p.Show();
}

TEST_F(ProbeTest, AReloadedFormShowsOnlyTheIconsItsNewLoadSets) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Writes a plain red square of the given size and returns its path. The files live as long as
  // dir, so every load in this test must happen before it goes out of scope.
  auto icon = [&](int size) {
    const QString path = dir.filePath(QString("icon-%1.png").arg(size));
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(path));
    return path.toStdString();
  };
  const std::string small = icon(16), medium = icon(32), large = icon(48);
  auto sizes = [&] { return rt::testing::WindowOf(p)->windowIcon().availableSizes(); };
  // Asks Qt what an icon without pictures reports, so the expected value does not depend on an
  // assumption.
  const QList<QSize> none = QIcon().availableSizes();
  const std::vector<std::tuple<const char*, std::vector<std::string>, QList<QSize>>> rows = {
      {"other icons", {large}, {QSize(48, 48)}},
      {"no icons", {}, none},
  };
  for (const auto& [name, second, expected] : rows) {
    SCOPED_TRACE(name);
    // Each row loads twice, first with sizes 16 and 32 and then with its own set. Icons that piled
    // up would show 16, 32 and 48 in the first row.
    p.Unload();
    p.icons = {small, medium};
    p.Load();
    ASSERT_EQ(sizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    p.Unload();
    p.icons = second;
    p.Load();
    EXPECT_EQ(sizes(), expected);
  }
  p.Show();
}

TEST_F(ProbeTest, ReadingAnythingOfAnUnloadedFormLoadsItWithItsDesignValues) {
  const std::vector<std::pair<const char*, std::function<void()>>> reads = {
      {"a control's property", [&] { p.a.Width(); }},
      {"the form's own property", [&] { p.Width(); }},
      {"the form's client area", [&] { p.ScaleHeight(); }},
      {"a menu's mark", [&] { p.mnuItem.Checked(); }},
      {"a timer's interval", [&] { p.tmr.Interval(); }},
  };
  for (const auto& [what, read] : reads) {
    SCOPED_TRACE(what);
    // Both widths are moved away from their design values, so that 6000 and 765 further down can
    // only come from a fresh load.
    p.SetWidth(3000);
    p.a.SetWidth(3000);
    p.Unload();
    ASSERT_FALSE(p.IsLoaded());
    read();
    EXPECT_TRUE(p.IsLoaded());
    EXPECT_EQ(p.Width(), 6000) << "the design value, not the one set before the unload";
    EXPECT_EQ(p.a.Width(), 765);
  }
  p.Show();
}

TEST_F(ProbeTest, DragRaisesEnterOverLeaveAndDropsWhereReleased) {
  // The move to 600 stays inside a and gives a:2; the one to 1800 crosses into b, where leaving a
  // is reported before entering b.
  DragAlong(p, {At(500, 500), At(600, 500), At(1800, 500), At(1900, 500)});
  // The release point is one more move over b before the drop.
  EXPECT_EQ(p.events,
            (std::vector<std::string>{"a:0", "a:2", "a:1", "b:0", "b:2", "b:2", "b:drop"}));
}

TEST_F(ProbeTest, CancelledDragDeliversNothingMore) {
  // At 1200 the pointer is between the boxes, so the form is entered and its handler cancels.
  // Later points over b then add nothing, not even a drop.
  p.cancelOn = "form";
  DragAlong(p, {At(500, 500), At(1200, 500), At(1800, 500), At(1900, 500)});
  EXPECT_EQ(p.events, (std::vector<std::string>{"a:0", "a:1", "form:0"}));
  EXPECT_FALSE(rt::testing::ClientOf(p)->findChildren<QWidget*>().empty());
}

TEST_F(ProbeTest, ReleaseCountsAsALastMoveSoAJumpIsJudged) {
  p.cancelOn = "b";
  // No move between the press on a and the release on b: the release is the move onto b.
  DragAlong(p, {At(500, 500), At(1800, 500)});
  // The handler cancels on entering b, so there is no b:drop although the button was released
  // there.
  EXPECT_EQ(p.events, (std::vector<std::string>{"a:0", "a:1", "b:0"}));
}

TEST_F(ProbeTest, LabelsLieBelowOtherControlsAndTheBareWindowLast) {
  // Over the label alone, then where the panel covers it, then the bare window.
  DragAlong(p, {At(500, 500), At(500, 1700), At(2000, 1700), At(5000, 3000)});
  EXPECT_EQ(p.events, (std::vector<std::string>{"a:0", "a:1", "lbl:0", "lbl:1", "panel:0",
                                                "panel:1", "form:0", "form:2"}));
}

TEST_F(ProbeTest, ADoubleClickDoesWhatTwoClicksDo) {
  // The second press of a double click is a press like the first: a drag from a, a click
  // of the button, a change of the check box.
  Press(p, At(500, 500));
  Release(p, At(500, 500));
  // One press and release serves as the yardstick: a double click must record exactly this list
  // twice. The check that it is not empty keeps the comparison from passing on nothing.
  const std::vector<std::string> once = p.events;
  ASSERT_FALSE(once.empty());
  p.events.clear();
  DoubleClick(p.a);
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(p.events, twice);
  DoubleClick(p.cmd);
  EXPECT_EQ(p.buttonClicks, 2);
  DoubleClick(p.chk);
  EXPECT_EQ(p.clicks, 2);
  // Two changes bring the box back to its checked design value.
  EXPECT_EQ(p.chk.Value(), 1);
}

TEST_F(ProbeTest, ADragEndsWithoutADropWhenItsSourceCannotBeDraggedAnyMore) {
  // The last row moves a to the place where it already stands: a move by code ends the drag even
  // when the position stays the same.
  const std::vector<std::pair<const char*, std::function<void()>>> rows = {
      {"drag mode manual", [&] { p.a.SetDragMode(rt::vbManual); }},
      {"hidden", [&] { p.a.SetVisible(false); }},
      {"moved by code", [&] { p.a.Move(150, 150); }},
  };
  for (const auto& [name, change] : rows) {
    SCOPED_TRACE(name);
    // Loading afresh restores the drag mode and visibility changed by the row before. The events
    // belong to the Probe object and survive the unload, so they are cleared separately.
    p.Unload();
    p.Show();
    p.events.clear();
    Press(p, At(500, 500));
    MoveTo(p, At(600, 500));
    // Makes sure a drag is under way, as otherwise the hidden outline below would prove nothing.
    ASSERT_TRUE(rt::testing::DragOutlineOf(p)->isVisible());
    change();
    EXPECT_FALSE(rt::testing::DragOutlineOf(p)->isVisible());
    MoveTo(p, At(1800, 500));
    Release(p, At(1900, 500));
    EXPECT_EQ(p.events, (std::vector<std::string>{"a:0", "a:2"})) << "no more events, no drop";
  }
}

TEST_F(ProbeTest, ManualDragModeStartsNoDrag) {
  p.a.SetDragMode(rt::vbManual);
  DragAlong(p, {At(500, 500), At(1800, 500)});
  EXPECT_TRUE(p.events.empty());
}

TEST_F(ProbeTest, OuterSizesReadBackAsSetAndLoseTheClassicFrame) {
  p.SetHeight(5480);
  p.SetWidth(3330);
  EXPECT_EQ(p.Height(), 5480);
  EXPECT_EQ(p.Width(), 3330);
  // 5480 twips are 365.3 pixels, 365 less 44 of frame, caption and menu bar.
  EXPECT_EQ(rt::testing::ClientOf(p)->size(), QSize(222 - 6, 365 - 44));
  // The inner height is counted in whole pixels: 321 times 15 is 4815 twips, while Height still
  // returns the 5480 that was set.
  EXPECT_EQ(p.ScaleHeight(), 321 * 15);
}

// The real message box, on the offscreen screen: its title bar, drawn by the window manager in
// bold beside the window menu and three buttons, shows the whole title.
// What a closed window left over the form: work after the repaint waits until the window system
// has exposed all of that part, as X reports it (a paint event with the region, then an
// expose), and runs from the event loop once the window has drawn it; with nothing over the
// window it runs at once, and an unload drops it.
TEST_F(ProbeTest, WorkAfterTheRepaintWaitsUntilWhatACoveringWindowLeftHasBeenExposed) {
  QWindow* window = rt::testing::WindowOf(p)->windowHandle();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Captures window by reference, so after the reload further down it sends to the new window once
  // the variable has been set again.
  auto expose = [&](QRect r) {
    QPaintEvent paint(r);
    QCoreApplication::sendEvent(window, &paint);
    QExposeEvent expose(r);
    QCoreApplication::sendEvent(window, &expose);
  };
  int ran = 0;
  p.AfterRepaint([&] { ++ran; });
  EXPECT_EQ(ran, 1) << "nothing over the window";

  rt::testing::Cover(p, 10, 10, 100, 50);
  p.AfterRepaint([&] { ++ran; });
  // The covered part runs from x 10 to 110. This exposes its left half and the next call the right
  // half, and only together do they release the work.
  expose(QRect(10, 10, 50, 50));
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1) << "half of it exposed";
  expose(QRect(60, 10, 50, 50));
  EXPECT_EQ(ran, 1) << "inside the expose, before the window has drawn";
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran == 2; }, 5000)) << "all of it exposed";

  rt::testing::Cover(p, 0, 0, 20, 20);
  p.AfterRepaint([&] { ++ran; });
  p.Unload();
  p.Show();
  // The unload takes the old window away, so the handle has to be fetched again before anything is
  // sent to it.
  window = rt::testing::WindowOf(p)->windowHandle();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Exposes the whole area covered before the unload; work still waiting would run now and raise
  // the count to 3.
  expose(QRect(0, 0, 20, 20));
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 2) << "dropped with the unload";
}

// A window system that never reports the exposure holds the work back for two seconds at most:
// what is tested is that time.
TEST_F(ProbeTest, WorkAfterTheRepaintGoesOnWhenNoExposureComes) {
  // The window's first exposure has to be over before Cover, or it could count as the exposure
  // that this test needs to be absent.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rt::testing::WindowOf(p)->windowHandle()));
  rt::testing::Cover(p, 0, 0, 20, 20);
  QCoreApplication::processEvents();
  bool ran = false;
  p.AfterRepaint([&] { ran = true; });
  EXPECT_FALSE(ran);
  // The 20 seconds are only a generous ceiling for a slow machine. The manual clock is never
  // advanced here, so the wait has to end on real time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 20000));
}

TEST(RealMessageBox, IsWideEnoughForItsWholeTitle) {
  struct Row {
    const char* name;
    std::string prompt, title;
  };
  for (const Row& r : {Row{"the win message", "You Have Won the Game!!!", "Congratulations!!!"},
                       Row{"a long title", "Done.", "A title much longer than its short prompt"},
                       Row{"a long prompt", std::string(120, 'w'), "Note"}}) {
    SCOPED_TRACE(r.name);
    int width = 0, promptWidth = 0;
    // MsgBox blocks until the box is closed, so the measuring is queued beforehand and runs inside
    // the box's own event loop, where it also accepts the box.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      width = box->width();
      // Finds the prompt by the object name that Qt gives to the text label of a message box.
      promptWidth = box->findChild<QLabel*>("qt_msgbox_label")->width();
      box->accept();
    });
    rt::MsgBox(r.prompt, rt::vbOKOnly, r.title);
    QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    bold.setBold(true);
    // The title needs its width in bold plus four squares of 22 pixels, one for the window menu
    // and three for the buttons.
    EXPECT_GE(width,
              QFontMetrics(bold).horizontalAdvance(QString::fromStdString(r.title)) + 4 * 22);
    EXPECT_GT(width, promptWidth);
  }
}

}  // namespace
