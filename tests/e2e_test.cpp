// The real program in a real X server: real input through xdotool, real screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <thread>

#include "tests/support/harness.h"
#include "tests/support/x_display.h"

// So that a failed comparison of two points prints them.
inline void PrintTo(const QPoint& p, std::ostream* os) {
  *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

using namespace std::chrono_literals;

bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}
bool SameRegion(const QImage& a, const QImage& b, const QRect& r) {
  return SamePixels(a.copy(r), b.copy(r));
}
// The same but for a text caret's blink: a window with a text field in focus never shows two
// screenshots alike when taking one lasts about the caret's half-second, as on a busy machine.
bool SameButACaret(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  QRect changed;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) changed |= QRect(x, y, 1, 1);
  return changed.width() <= 2 && changed.height() <= 32;
}

// One Xvfb, one copy of the program in a folder of its own, and the tools to drive them.
class Desktop {
 public:
  // With a window manager the program's windows get frames and title bars the player can
  // drag them by, and the window manager has its say on where they go.
  explicit Desktop(bool withWindowManager = false) : x_(withWindowManager) {}
  // The program goes before its display.
  ~Desktop() {
    if (app_.state() != QProcess::NotRunning) {
      app_.kill();
      app_.waitForFinished();
    }
  }
  bool Ready() const { return !x_.Name().isEmpty(); }
  QString Folder() const { return folder_.path(); }
  QString Display() const { return x_.Name(); }

  void Launch(bool withDefaultPicture = false, const QStringList& arguments = {}) {
    const QString exe = folder_.filePath("tavro-puzzle");
    QFile::copy(TAVRO_EXE, exe);
    // The picture decoder goes with the program, as it is installed.
    QFile::copy(QFileInfo(TAVRO_EXE).dir().filePath("tavro-puzzle-decoder"),
                folder_.filePath("tavro-puzzle-decoder"));
    if (withDefaultPicture) QFile::copy(TAVRO_ASSETS "/Dove.jpg", folder_.filePath("Dove.jpg"));
    QProcessEnvironment env = x_.Environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    app_.setProcessEnvironment(env);
    app_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app_.start(exe, arguments);
    ASSERT_TRUE(app_.waitForStarted(5000));
  }
  QProcess& App() { return app_; }

  QString Tool(const QString& program, const QStringList& args, int timeoutMs = 10000) {
    QProcess p;
    p.setProcessEnvironment(x_.Environment());
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  }
  QString FindWindow(const QString& title, std::chrono::milliseconds limit) {
    return x_.FindWindow(title, limit);
  }
  bool WindowShown(const QString& id) {
    return Tool("xdotool", {"search", "--onlyvisible", "--name", "."}).split('\n').contains(id);
  }
  QRect Geometry(const QString& id) {
    const QString out = Tool("xdotool", {"getwindowgeometry", "--shell", id});
    auto value = [&](const char* key) {
      return QRegularExpression(QString("%1=(\\d+)").arg(key)).match(out).captured(1).toInt();
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
  }
  // Where the window's own area is on the screen, its menu bar included, frame excluded; under
  // a window manager xdotool reports it off by the frame, xwininfo does not.
  QRect ClientGeometry(const QString& id) {
    const QString out = Tool("xwininfo", {"-id", id});
    auto value = [&](const char* key) {
      return QRegularExpression(QString("%1:\\s+(-?\\d+)").arg(key)).match(out).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
  }
  QImage Screenshot() {
    const QString file = folder_.filePath("shot.png");
    QFile::remove(file);
    Tool("import", {"-display", x_.Name(), "-window", "root", file});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
  }
  void Type(const QString& window, const QString& text, bool enter = true) {
    Tool("xdotool", {"windowfocus", "--sync", window});
    Tool("xdotool", {"type", "--delay", "15", text});
    if (enter) Tool("xdotool", {"key", "Return"});
  }
  void Click(QPoint p) {
    Tool("xdotool",
         {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
  }
  // Press, glide in small steps, release: the way a hand drags. Each step waits until the
  // pointer is there; the programs take the events in the order they came.
  void Drag(QPoint from, QPoint to) {
    Press(from);
    Glide(from, to);
    Tool("xdotool", {"mouseup", "1"});
  }
  void Press(QPoint at) {
    Tool("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                     "mousedown", "1"});
  }
  void Glide(QPoint from, QPoint to) {
    for (int i = 1; i <= 8; ++i) {
      const QPoint p = from + (to - from) * i / 8;
      Tool("xdotool", {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    }
  }

  // Screenshots until one shows what is asked, or the time is up; the last one taken.
  QImage ScreenWhen(const std::function<bool(const QImage&)>& shows,
                    std::chrono::milliseconds limit = Patience) {
    QImage shot;
    WaitFor([&] { return shows(shot = Screenshot()); }, limit);
    return shot;
  }
  // Once the window manager has framed the window, and the window's place and content have
  // stopped changing (a caret may blink) over three screenshots in a row: where it is. Empty when
  // it never settled.
  QRect Settled(const QString& id, bool framed = true) {
    if (framed && !WaitFor(
                      [&] {
                        return Tool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).contains('=');
                      },
                      Patience))
      return {};
    QRect last;
    QImage lastShot;
    int same = 0;
    WaitFor(
        [&] {
          const QRect g = ClientGeometry(id);
          const QImage shot = Screenshot().copy(g);
          same = g == last && SameButACaret(shot, lastShot) && !Blank(shot) ? same + 1 : 0;
          last = g, lastShot = shot;
          return same >= 2;
        },
        Patience);
    return same >= 2 ? last : QRect();
  }
  // Once the window's place and size have stayed the same over three readings in a row.
  QRect SettledGeometry(const QString& id) {
    QRect last;
    int same = 0;
    WaitFor(
        [&] {
          const QRect g = ClientGeometry(id);
          same = g == last ? same + 1 : 0;
          last = g;
          return same >= 2;
        },
        Patience);
    return last;
  }
  // An unpainted window shows one colour (Xvfb's black, or nothing yet drawn).
  static bool Blank(const QImage& shot) {
    if (shot.isNull()) return true;
    for (int y = 0; y < shot.height(); y += 3)
      for (int x = 0; x < shot.width(); x += 3)
        if (shot.pixel(x, y) != shot.pixel(0, 0)) return false;
    return true;
  }
  // Opens a menu by its title in the bar: once its drop-down has been drawn over what was below.
  bool OpenMenu(QPoint title, QRect items) {
    const QImage before = Screenshot();
    Click(title);
    return WaitFor([&] { return !SameRegion(Screenshot(), before, items); }, Patience);
  }

  // What a loaded two-core machine may take for a window to come, go, move or be painted.
  static constexpr std::chrono::milliseconds Patience = 30s;

 private:
  XDisplay x_;
  QProcess app_;
  QTemporaryDir folder_;
};

const QColor LightCyan(192, 255, 255), LightGrey(192, 192, 192), White(255, 255, 255),
    LightYellow(255, 255, 192);

// The client area lies at the bottom of the window, under Qt's menu bar.
QPoint ClientOrigin(const QRect& window, int clientHeight) {
  return {window.x(), window.bottom() + 1 - clientHeight};
}
QPoint HolderCentre(QPoint origin, int h) {
  return origin + QPoint(5 + 50 * (h % 4) + 25, 5 + 50 * (h / 4) + 25);
}
// A face's lower right quarter carries no digit: it shows the face's background.
QColor FaceColour(const QImage& shot, QPoint origin, int h) {
  return shot.pixelColor(HolderCentre(origin, h) + QPoint(18, 18));
}
int GapOf(const QImage& shot, QPoint origin) {
  int gap = -1;
  for (int h = 0; h < 16; ++h)
    if (FaceColour(shot, origin, h) == LightGrey) gap = gap == -1 ? h : -2;
  return gap;
}
// The move counter as the program draws it: light cyan, a black border, centred digits in
// the classic face's stand-in.
QImage CounterShowing(const QString& text) {
  QImage label(51, 21, QImage::Format_RGB32);
  label.fill(LightCyan);
  QPainter p(&label);
  p.setPen(Qt::black);
  p.drawRect(label.rect().adjusted(0, 0, -1, -1));
  QFont font;
  font.setFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
  font.setPixelSize(12);
  p.setFont(font);
  p.drawText(label.rect().adjusted(1, 1, -1, -1),
             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
  return label;
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Ready()) << "Xvfb did not start";
    desktop.Launch(WithDefaultPicture());
    id = desktop.FindWindow("Tavro Puzzle", Desktop::Patience);
    ASSERT_FALSE(id.isEmpty()) << "the main window never appeared";
    ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(id); }, Desktop::Patience));
    window = desktop.Settled(id, false);
    ASSERT_FALSE(window.isEmpty()) << "the main window was never painted, or kept changing";
  }
  virtual bool WithDefaultPicture() const { return false; }
  Desktop desktop;
  QString id;
  QRect window;
};

class RealWindowWithPicture : public RealWindow {
  bool WithDefaultPicture() const override { return true; }
};

TEST_F(RealWindow, OpensStoppedWithTheHomeArrangementAndExitEndsIt) {
  EXPECT_EQ(window.width(), 436);
  const QPoint origin = ClientOrigin(window, 254);
  const QImage shot = desktop.Screenshot();
  for (int h = 0; h < 16; ++h) {
    EXPECT_EQ(FaceColour(shot, origin, h), h == 15 ? LightGrey : LightCyan) << "holder " << h;
    EXPECT_EQ(shot.pixelColor(HolderCentre(origin, h) + QPoint(220, 0)), White) << "preview " << h;
  }
  // The bottom panel: light yellow, with the three buttons drawn on it and no stop button.
  EXPECT_EQ(shot.pixelColor(origin + QPoint(430, 250)), LightYellow);
  for (QRect button : {QRect(5, 212, 96, 21), QRect(225, 212, 121, 21), QRect(365, 212, 61, 21)}) {
    int dark = 0;
    for (int y = button.top() + 3; y < button.bottom() - 3; ++y)
      for (int x = button.left() + 3; x < button.right() - 3; ++x)
        dark += qGray(shot.pixel(origin + QPoint(x, y))) < 100;
    EXPECT_GT(dark, 20) << "a caption on the button at " << button.x();
  }
  EXPECT_EQ(shot.pixelColor(origin + QPoint(160, 222)), LightYellow) << "no stop button";

  desktop.Click(origin + QPoint(395, 222));  // Exit
  EXPECT_TRUE(desktop.App().waitForFinished(int(Desktop::Patience.count())));
  EXPECT_EQ(desktop.App().exitCode(), 0);
}

TEST_F(RealWindow, ATileBesideTheGapSlidesInAndOthersDoNot) {
  QPoint origin = ClientOrigin(window, 254);
  desktop.Click(origin + QPoint(53, 222));  // Start New Game
  ASSERT_TRUE(
      WaitFor([&] { return desktop.Geometry(id).height() > window.height(); }, Desktop::Patience));
  window = desktop.Geometry(id);
  origin = ClientOrigin(window, 321);
  const QRect counter = QRect(155, 220, 51, 21).translated(origin);  // lblMoveCount
  const QImage dealt = desktop.ScreenWhen([&](const QImage& shot) {
    return SamePixels(shot.copy(counter), CounterShowing("0")) && GapOf(shot, origin) >= 0;
  });
  const int gap = GapOf(dealt, origin);
  ASSERT_GE(gap, 0) << "exactly one holder shows";
  ASSERT_TRUE(SamePixels(dealt.copy(counter), CounterShowing("0"))) << "the counter never showed 0";

  // A tile two places away, then one beside the gap. The program takes the drags in order, so
  // once the second has shown, the first has been handled: had it moved or counted anything,
  // the second would find no gap beside it, or the counter would not say 1.
  const int far = gap % 4 < 2 ? gap + 2 : gap - 2;
  desktop.Drag(HolderCentre(origin, far), HolderCentre(origin, gap));
  const int beside = gap % 4 < 3 ? gap + 1 : gap - 1;
  desktop.Drag(HolderCentre(origin, beside), HolderCentre(origin, gap));
  const QImage moved = desktop.ScreenWhen([&](const QImage& shot) {
    return GapOf(shot, origin) == beside && !SameRegion(dealt, shot, counter);
  });
  EXPECT_EQ(GapOf(moved, origin), beside);
  EXPECT_TRUE(SamePixels(moved.copy(counter), CounterShowing("1")));
  // The moved tile wears the face it wore before.
  EXPECT_TRUE(
      SamePixels(dealt.copy(QRect(HolderCentre(origin, beside) - QPoint(23, 23), QSize(46, 46))),
                 moved.copy(QRect(HolderCentre(origin, gap) - QPoint(23, 23), QSize(46, 46)))));
}

TEST(Splash, StandsAloneForAboutTwoSecondsThenTheMainWindowOpens) {
  Desktop desktop;
  ASSERT_TRUE(desktop.Ready());
  desktop.Launch();
  const QString about = desktop.FindWindow("About Tavro Puzzle", Desktop::Patience);
  ASSERT_FALSE(about.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, Desktop::Patience));
  const auto shown = std::chrono::steady_clock::now();
  const QString main = desktop.FindWindow("Tavro Puzzle", 0ms);
  EXPECT_TRUE(main.isEmpty() || !desktop.WindowShown(main)) << "the splash stands alone";
  QString opened;
  ASSERT_TRUE(WaitFor(
      [&] {
        opened = desktop.FindWindow("Tavro Puzzle", 0ms);
        return !opened.isEmpty() && desktop.WindowShown(opened);
      },
      Desktop::Patience));
  // The splash's two seconds are what is tested: the time it stood, as the tools saw it.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
  EXPECT_GT(seconds, 1.2);
  EXPECT_LT(seconds, 3.5);
  EXPECT_FALSE(desktop.WindowShown(about));
}

// The words of the menu bar, left to right: runs of dark columns in the bar's text rows.
std::vector<int> MenuTitles(const QImage& shot, const QRect& window) {
  std::vector<int> centres;
  int start = -1, last = -100;
  for (int x = window.left(); x < window.right(); ++x) {
    bool dark = false;
    for (int y = window.top() + 3; y < window.top() + 15; ++y)
      dark |= qGray(shot.pixel(x, y)) < 100;
    if (!dark) continue;
    if (x - last > 6) {
      if (start >= 0) centres.push_back((start + last) / 2);
      start = x;
    }
    last = x;
  }
  if (start >= 0) centres.push_back((start + last) / 2);
  return centres;
}

// Item `item` of the menu whose title is the `title`th in the bar of the window at `window`
// (its own area, the bar on top): the menu opens, then the item is clicked.
::testing::AssertionResult ChooseMenuItem(Desktop& desktop, const QRect& window, int title,
                                          int item) {
  const auto titles = MenuTitles(desktop.Screenshot(), window);
  if (titles.size() != 3u)
    return ::testing::AssertionFailure()
           << titles.size() << " menu titles, not Game, Picture, Help";
  const QPoint at(titles[title], window.top() + 9);
  const QRect firstItem(at.x(), window.top() + 21, 40, 14);
  if (!desktop.OpenMenu(at, firstItem))
    return ::testing::AssertionFailure() << "menu " << title << " never opened";
  desktop.Click({at.x() + 10, window.top() + 26 + 19 * item});
  return ::testing::AssertionSuccess();
}

TEST_F(RealWindow, TheAboutCommandOpensItMoreInfoMakesItTallerOkClosesIt) {
  ASSERT_TRUE(ChooseMenuItem(desktop, window, 2, 0));  // Help > About
  const QString about = desktop.FindWindow("About Tavro Puzzle", Desktop::Patience);
  ASSERT_FALSE(about.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, Desktop::Patience));
  const QRect compact = desktop.Geometry(about);
  EXPECT_EQ(compact.size(), QSize(419, 206));
  // What is tested is a time: the splash closes itself after two seconds, this one must not.
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(desktop.WindowShown(about)) << "from the menu it does not close by itself";
  desktop.Click(compact.topLeft() + QPoint(312 + 42, 168 + 11));  // More Info
  ASSERT_TRUE(WaitFor([&] { return desktop.Geometry(about).height() == 351; }, Desktop::Patience));
  desktop.Click(compact.topLeft() + QPoint(312 + 42, 128 + 11));  // OK
  EXPECT_TRUE(WaitFor([&] { return !desktop.WindowShown(about); }, Desktop::Patience));
  EXPECT_EQ(desktop.App().state(), QProcess::Running);
}

TEST(UnderAWindowManager, WindowsStayWhereThePlayerMovedThem) {
  Desktop desktop(true);
  ASSERT_TRUE(desktop.Ready()) << "Xvfb or openbox did not start";
  desktop.Launch();
  const QString id = desktop.FindWindow("Tavro Puzzle", Desktop::Patience);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(id); }, Desktop::Patience));
  const QRect opened = desktop.Settled(id);
  ASSERT_EQ(opened.width(), 436) << "framed, painted and still";

  // By the title bar, which the window manager draws just above the window's own area.
  desktop.Drag(opened.topLeft() + QPoint(120, -8), opened.topLeft() + QPoint(120 - 150, -8 - 90));
  const QPoint placed = opened.topLeft() + QPoint(-150, -90);
  ASSERT_TRUE(
      WaitFor([&] { return desktop.ClientGeometry(id).topLeft() == placed; }, Desktop::Patience))
      << "the window manager moved it to "
      << ::testing::PrintToString(desktop.ClientGeometry(id).topLeft());

  // Points in the client area, below the menu bar, which is as tall as the window less it.
  auto at = [&](int clientHeight, QPoint p) {
    const QRect g = desktop.ClientGeometry(id);
    return QPoint(g.x(), g.bottom() + 1 - clientHeight) + p;
  };
  // Where the window is once it has taken its new size and stopped moving.
  auto settled = [&](const std::function<bool(QRect)>& done) {
    WaitFor([&] { return done(desktop.ClientGeometry(id)); }, Desktop::Patience);
    return desktop.SettledGeometry(id).topLeft();
  };
  auto menuItem = [&](int title, int item) {
    ASSERT_TRUE(ChooseMenuItem(desktop, desktop.ClientGeometry(id), title, item));
  };
  auto tall = [](QRect g) { return g.height() > 300; };
  auto shortWindow = [](QRect g) { return g.height() < 300; };

  desktop.Click(at(254, {53, 222}));  // Start New Game
  EXPECT_EQ(settled(tall), placed) << "Start";

  const QImage dealt =
      desktop.ScreenWhen([&](const QImage& shot) { return GapOf(shot, at(321, {})) >= 0; });
  const int gap = GapOf(dealt, at(321, {}));
  ASSERT_GE(gap, 0);
  const int beside = gap % 4 < 3 ? gap + 1 : gap - 1;
  desktop.Drag(HolderCentre(at(321, {}), beside), HolderCentre(at(321, {}), gap));
  EXPECT_EQ(GapOf(desktop.ScreenWhen(
                      [&](const QImage& shot) { return GapOf(shot, at(321, {})) == beside; }),
                  at(321, {})),
            beside)
      << "a tile moved";
  EXPECT_EQ(desktop.SettledGeometry(id).topLeft(), placed) << "a move";

  desktop.Click(at(321, {30, 321 - 47 + 38}));  // Display Loaded Picture During Play
  EXPECT_EQ(settled([](QRect g) { return g.width() < 300; }), placed) << "the display box";

  desktop.Click(at(321, {158, 321 - 47 + 15}));  // Stop Game
  EXPECT_EQ(settled(shortWindow), placed) << "Stop";

  menuItem(0, 0);  // Game > New Game
  EXPECT_EQ(settled(tall), placed) << "New Game";

  menuItem(0, 1);  // Game > Stop Game
  EXPECT_EQ(settled(shortWindow), placed) << "Stop Game";

  menuItem(2, 0);  // Help > About
  const QString about = desktop.FindWindow("About Tavro Puzzle", Desktop::Patience);
  ASSERT_FALSE(about.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, Desktop::Patience));
  const QRect compact = desktop.Settled(about);
  ASSERT_FALSE(compact.isEmpty()) << "the About window was never framed, painted and still";
  desktop.Drag(compact.topLeft() + QPoint(60, -8), compact.topLeft() + QPoint(60 + 100, -8 + 120));
  const QPoint aboutPlaced = compact.topLeft() + QPoint(100, 120);
  ASSERT_TRUE(WaitFor([&] { return desktop.ClientGeometry(about).topLeft() == aboutPlaced; },
                      Desktop::Patience))
      << "the window manager moved it to "
      << ::testing::PrintToString(desktop.ClientGeometry(about).topLeft());
  desktop.Click(aboutPlaced + QPoint(312 + 42, 168 + 11));  // More Info
  ASSERT_TRUE(WaitFor([&] { return desktop.ClientGeometry(about).height() > compact.height(); },
                      Desktop::Patience));
  EXPECT_EQ(desktop.SettledGeometry(about).topLeft(), aboutPlaced) << "More Info";
  desktop.Click(aboutPlaced + QPoint(312 + 42, 128 + 11));  // OK
  EXPECT_TRUE(WaitFor([&] { return !desktop.WindowShown(about); }, Desktop::Patience));
  EXPECT_EQ(desktop.ClientGeometry(id).topLeft(), placed);
}

// The window manager places the dialog as the game's transient, over the game; when it closes
// on a picture that takes seconds to load, the game is repainted before the load, not left
// under the dialog's image until the load ends.
TEST(UnderAWindowManager, TheDialogOpensOverTheGameAndLeavesNoImageOfItDuringALongLoad) {
  Desktop desktop(true);
  ASSERT_TRUE(desktop.Ready()) << "Xvfb or openbox did not start";
  // A large photo-like picture: its decode, cut and keep take seconds.
  QImage photo(8000, 6000, QImage::Format_RGB32);
  QPainter(&photo).fillRect(photo.rect(), QLinearGradient(0, 0, 8000, 6000));
  const QString path = desktop.Folder() + "/large.jpg";
  ASSERT_TRUE(photo.save(path, "JPEG", 90));
  photo = QImage();
  desktop.Launch();
  const QString id = desktop.FindWindow("Tavro Puzzle", Desktop::Patience);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(id); }, Desktop::Patience));
  const QRect game = desktop.Settled(id);
  ASSERT_FALSE(game.isEmpty()) << "the main window was never framed, painted and still";
  const QPoint origin = ClientOrigin(game, 254);
  // Numbered tiles: the load leaves them as they are, so any change is the dialog's image.
  const QRect tiles(origin + QPoint(5, 5), QSize(200, 200));
  const QImage before = desktop.Screenshot();

  desktop.Click(origin + QPoint(285, 222));  // Load Picture
  const QString dialog = desktop.FindWindow("Load Picture", Desktop::Patience);
  ASSERT_FALSE(dialog.isEmpty()) << "no open-file dialog";
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(dialog); }, Desktop::Patience));
  const QRect placed = desktop.Settled(dialog);
  ASSERT_FALSE(placed.isEmpty()) << "the dialog was never framed, painted and still";
  const QString transientFor = desktop.Tool("xprop", {"-id", dialog, "WM_TRANSIENT_FOR"});
  EXPECT_EQ(transientFor.section('#', 1).trimmed().toULongLong(nullptr, 0), id.toULongLong())
      << transientFor.toStdString();
  const QPoint offCentre = placed.center() - game.center();
  EXPECT_LE(std::abs(offCentre.x()), 20) << "centred over the game: " << placed.x();
  EXPECT_LE(std::abs(offCentre.y()), 40) << "centred over the game: " << placed.y();
  ASSERT_FALSE(SameRegion(desktop.Screenshot(), before, tiles)) << "the dialog covers the tiles";

  // On a busy machine the window manager takes the dialog's frame down late, after the program
  // has gone on: held up here until the dialog itself has gone, it does so every time.
  const pid_t wm =
      desktop.Tool("xprop", {"-root", "_OPENBOX_PID"}).section('=', 1).trimmed().toInt();
  ASSERT_GT(wm, 0) << "no window manager to hold up";
  struct Resume {
    pid_t pid;
    ~Resume() { kill(pid, SIGCONT); }
  } resume{wm};
  desktop.Type(dialog, path, false);
  ASSERT_EQ(kill(wm, SIGSTOP), 0);
  desktop.Tool("xdotool", {"key", "Return"});
  ASSERT_TRUE(WaitFor([&] { return !desktop.WindowShown(dialog); }, Desktop::Patience));
  kill(wm, SIGCONT);

  // The kept picture appears when the load is over: the tiles must show clean before that.
  const QString kept = desktop.Folder() + "/Dove.jpg";
  bool clean = false, loaded = false;
  ASSERT_TRUE(WaitFor(
      [&] {
        const QImage shot = desktop.Screenshot();
        loaded = QFileInfo(kept).size() > 0;
        clean = SameRegion(shot, before, tiles) && !loaded;
        return clean || loaded;
      },
      Desktop::Patience))
      << "the load never ended";
  EXPECT_TRUE(clean) << "the dialog's image stayed over the tiles until the load ended";
  EXPECT_TRUE(WaitFor([&] { return QFileInfo(kept).size() > 0; }, 2 * Desktop::Patience));
}

// Minimised as the window manager's button does it, restored as a taskbar does.
TEST(UnderAWindowManager, AModalWindowIsMinimisedAndRestoredWithTheWindowThatOpenedIt) {
  Desktop desktop(true);
  ASSERT_TRUE(desktop.Ready()) << "Xvfb or openbox did not start";
  desktop.Launch();
  auto iconic = [&](const QString& id) {
    return desktop.Tool("xprop", {"-id", id, "WM_STATE"}).contains("Iconic");
  };
  // The splash has no window to go with; minimised, it still ends on time.
  const QString splash = desktop.FindWindow("About Tavro Puzzle", Desktop::Patience);
  ASSERT_FALSE(splash.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(splash); }, Desktop::Patience));
  desktop.Tool("xdotool", {"windowminimize", splash});
  QString id;
  ASSERT_TRUE(WaitFor(
      [&] {
        id = desktop.FindWindow("Tavro Puzzle", 0ms);
        return !id.isEmpty() && desktop.WindowShown(id);
      },
      Desktop::Patience))
      << "the main window opens after a minimised splash";
  EXPECT_FALSE(iconic(id));
  const QRect window = desktop.Settled(id);
  ASSERT_FALSE(window.isEmpty()) << "the main window was never framed, painted and still";

  ASSERT_TRUE(ChooseMenuItem(desktop, window, 2, 0));  // Help > About
  const QString about = desktop.FindWindow("About Tavro Puzzle", Desktop::Patience);
  ASSERT_FALSE(about.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, Desktop::Patience));
  ASSERT_FALSE(desktop.Settled(about).isEmpty())
      << "the About window was never framed, painted and still";

  desktop.Tool("xdotool", {"windowminimize", about});
  EXPECT_TRUE(WaitFor([&] { return iconic(about) && iconic(id); }, Desktop::Patience))
      << "the blocked main window goes with it";
  desktop.Tool("xdotool", {"windowactivate", id});
  ASSERT_TRUE(WaitFor([&] { return !iconic(id) && !iconic(about); }, Desktop::Patience));
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, Desktop::Patience));
  const QRect restored = desktop.Settled(about);
  ASSERT_FALSE(restored.isEmpty()) << "the About window was never painted again";
  desktop.Click(restored.topLeft() + QPoint(312 + 42, 128 + 11));  // OK
  EXPECT_TRUE(WaitFor([&] { return !desktop.WindowShown(about); }, Desktop::Patience))
      << "on top, and answers";
  EXPECT_EQ(desktop.App().state(), QProcess::Running);
}

QColor Piece(int k) { return QColor::fromHsv(k * 22, 220, 120 + (k % 4) * 40); }

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
             std::abs(a.blue() - b.blue()) <=
         6;
}
// Every preview cell shows its piece of the picture.
bool PreviewShowsPieces(const QImage& shot, QPoint origin) {
  for (int k = 0; k < 16; ++k)
    if (!Near(shot.pixelColor(HolderCentre(origin, k) + QPoint(220, 0)), Piece(k))) return false;
  return true;
}

TEST_F(RealWindowWithPicture, APicturePickedInTheDialogCutsIntoCellsAndTiles) {
  const QPoint origin = ClientOrigin(window, 254);
  QImage picture(160, 160, QImage::Format_RGB32);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) picture.setPixelColor(x, y, Piece(y / 40 * 4 + x / 40));
  const QString path = desktop.Folder() + "/pieces.bmp";
  ASSERT_TRUE(picture.save(path));
  desktop.Click(origin + QPoint(285, 222));  // Load Picture
  const QString dialog = desktop.FindWindow("Load Picture", Desktop::Patience);
  ASSERT_FALSE(dialog.isEmpty()) << "no open-file dialog";
  desktop.Type(dialog, path);
  ASSERT_TRUE(WaitFor([&] { return !desktop.WindowShown(dialog); }, Desktop::Patience));
  const QImage shot = desktop.ScreenWhen([&](const QImage& s) {
    if (!PreviewShowsPieces(s, origin)) return false;
    for (int k = 0; k < 15; ++k)
      if (!Near(FaceColour(s, origin, k), Piece(k))) return false;
    return true;
  });
  for (int k = 0; k < 16; ++k) {
    EXPECT_TRUE(Near(shot.pixelColor(HolderCentre(origin, k) + QPoint(220, 0)), Piece(k)))
        << "preview cell " << k;
    if (k < 15) {
      EXPECT_TRUE(Near(FaceColour(shot, origin, k), Piece(k))) << "tile " << k;
    }
  }
  QFile kept(desktop.Folder() + "/Dove.jpg");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.read(2) == "BM") << "kept as a bitmap";
}

// A file manager's drag: pressed on another client's window, carried over the target in small
// steps and released there once the target has answered for where the pointer is. What the
// program answered to the pointer over it ("status accepted" or "status refused"), then what
// the drop did: "copy", or "ignore" when it was refused.
QString DragFileOnto(Desktop& desktop, const QString& file, QPoint target) {
  QProcess source;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", desktop.Display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  source.setProcessEnvironment(env);
  source.start(TAVRO_DRAG_SOURCE, {file});
  if (!source.waitForStarted(5000)) return "no drag source";
  const QString id = desktop.FindWindow("Drag Source", Desktop::Patience);
  if (id.isEmpty() || !WaitFor([&] { return desktop.WindowShown(id); }, Desktop::Patience))
    return "no window";
  const QPoint from = desktop.Geometry(id).center();
  desktop.Press(from);
  desktop.Glide(from, target);
  // The source drops only where the target has answered: wait for an answer over the target,
  // moving the pointer a pixel now and then for a fresh one.
  QByteArray said;
  int nudges = 0;
  const bool answered = WaitFor(
      [&] {
        source.waitForReadyRead(200);
        said += source.readAllStandardOutput();
        if (said.contains("status")) return true;
        const QPoint p = target + QPoint(++nudges % 2, 0);
        desktop.Tool("xdotool",
                     {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        return false;
      },
      Desktop::Patience);
  desktop.Tool("xdotool", {"mouseup", "1"});
  if (!source.waitForFinished(int(Desktop::Patience.count()))) {
    source.kill();
    source.waitForFinished();
    return "no answer";
  }
  said += source.readAllStandardOutput();
  const QStringList lines = QString::fromLocal8Bit(said).split('\n', Qt::SkipEmptyParts);
  if (!answered || lines.isEmpty()) return "the target never answered";
  // The last answer over the target, and the outcome.
  QString status;
  for (const QString& l : lines)
    if (l.startsWith("status")) status = l;
  return status + ", " + lines.last();
}

TEST_F(RealWindow, APictureFileDroppedFromAnotherProgramLoadsAndDuringAGameIsRefused) {
  QPoint origin = ClientOrigin(window, 254);
  QImage picture(160, 160, QImage::Format_RGB32);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) picture.setPixelColor(x, y, Piece(y / 40 * 4 + x / 40));
  const QString pieces = desktop.Folder() + "/pieces.png";
  ASSERT_TRUE(picture.save(pieces));
  EXPECT_EQ(DragFileOnto(desktop, pieces, HolderCentre(origin, 5) + QPoint(220, 0)),
            "status accepted, copy");
  const QImage shot =
      desktop.ScreenWhen([&](const QImage& s) { return PreviewShowsPieces(s, origin); });
  for (int k = 0; k < 16; ++k)
    EXPECT_TRUE(Near(shot.pixelColor(HolderCentre(origin, k) + QPoint(220, 0)), Piece(k)))
        << "preview cell " << k;
  const QString kept = desktop.Folder() + "/Dove.jpg";
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray keptBytes = file.readAll();
  EXPECT_TRUE(keptBytes.startsWith("BM")) << "kept as a bitmap";

  // While a game runs the window refuses the drag, and nothing changes.
  desktop.Click(origin + QPoint(53, 222));  // Start New Game
  ASSERT_TRUE(
      WaitFor([&] { return desktop.Geometry(id).height() > window.height(); }, Desktop::Patience));
  window = desktop.Geometry(id);
  origin = ClientOrigin(window, 321);
  QImage grey(160, 160, QImage::Format_RGB32);
  grey.fill(Qt::darkGray);
  const QString other = desktop.Folder() + "/other.png";
  ASSERT_TRUE(grey.save(other));
  const QRect counter = QRect(155, 220, 51, 21).translated(origin);
  const QImage before = desktop.ScreenWhen([&](const QImage& s) {
    return SamePixels(s.copy(counter), CounterShowing("0")) && GapOf(s, origin) >= 0;
  });
  EXPECT_EQ(DragFileOnto(desktop, other, HolderCentre(origin, 5) + QPoint(220, 0)),
            "status refused, ignore");
  // The window answered the drag and the drop before the source ended: what it shows now is
  // what it decided.
  const QImage after = desktop.Screenshot();
  // The board, the preview and the counter: the clock may have moved on.
  EXPECT_TRUE(SameRegion(before, after, QRect(origin, QSize(430, 210))));
  file.close();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), keptBytes);
}

TEST(OpenWith, APictureAFileManagerOpensWithTheGameShowsAfterTheSplashAndIsKept) {
  Desktop desktop;
  ASSERT_TRUE(desktop.Ready()) << "Xvfb did not start";
  QImage picture(160, 160, QImage::Format_RGB32);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) picture.setPixelColor(x, y, Piece(y / 40 * 4 + x / 40));
  const QString path = desktop.Folder() + "/my pieces.png";
  ASSERT_TRUE(picture.save(path));
  // What the file manager runs: the desktop entry's Exec line, with %f the file.
  QFile entry(TAVRO_DESKTOP_ENTRY);
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  QStringList exec;
  for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n'))
    if (line.startsWith("Exec=")) exec = line.mid(5).split(' ');
  ASSERT_EQ(exec.value(0), "tavro-puzzle");
  ASSERT_EQ(exec.mid(1), QStringList{"%f"});
  desktop.Launch(false, {path});
  const QString id = desktop.FindWindow("Tavro Puzzle", Desktop::Patience);
  ASSERT_FALSE(id.isEmpty()) << "the main window never appeared";
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(id); }, Desktop::Patience));
  ASSERT_FALSE(desktop.Settled(id, false).isEmpty()) << "the main window never settled";
  const QPoint origin = ClientOrigin(desktop.Geometry(id), 254);
  const auto off = [&](const QImage& shot, int k) {
    const QColor c = shot.pixelColor(HolderCentre(origin, k) + QPoint(220, 0));
    return std::abs(c.red() - Piece(k).red()) + std::abs(c.green() - Piece(k).green()) +
           std::abs(c.blue() - Piece(k).blue());
  };
  const QImage shot = desktop.ScreenWhen([&](const QImage& shot) {
    for (int k = 0; k < 16; ++k)
      if (off(shot, k) > 6) return false;
    return true;
  });
  for (int k = 0; k < 16; ++k) EXPECT_LE(off(shot, k), 6) << "preview cell " << k;
  QFile kept(desktop.Folder() + "/Dove.jpg");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.read(2) == "BM") << "kept as a bitmap";
}

}  // namespace

int main(int argc, char** argv) {
  // The program, openbox and the tools write their settings and caches there, not the user's.
  UsePrivateHome();
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
