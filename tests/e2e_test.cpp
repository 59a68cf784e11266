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
  QString FindWindow(const QString& title, int timeoutMs) {
    return x_.FindWindow(title, std::chrono::milliseconds(timeoutMs));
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
  void Type(const QString& window, const QString& text) {
    Tool("xdotool", {"windowfocus", "--sync", window});
    Tool("xdotool", {"type", "--delay", "15", text});
    Tool("xdotool", {"key", "Return"});
  }
  void Click(QPoint p) {
    Tool("xdotool",
         {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
  }
  // Press, glide in small steps, release: the way a hand drags.
  void Drag(QPoint from, QPoint to) {
    Tool("xdotool", {"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
                     "mousedown", "1"});
    for (int i = 1; i <= 8; ++i) {
      const QPoint p = from + (to - from) * i / 8;
      Tool("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
      std::this_thread::sleep_for(30ms);
    }
    Tool("xdotool", {"mouseup", "1"});
    std::this_thread::sleep_for(300ms);
  }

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

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Ready()) << "Xvfb did not start";
    desktop.Launch(WithDefaultPicture());
    id = desktop.FindWindow("Tavro Puzzle", 15000);
    ASSERT_FALSE(id.isEmpty()) << "the main window never appeared";
    ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(id); }, 10s));
    std::this_thread::sleep_for(500ms);
    window = desktop.Geometry(id);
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
  EXPECT_TRUE(desktop.App().waitForFinished(5000));
  EXPECT_EQ(desktop.App().exitCode(), 0);
}

TEST_F(RealWindow, ATileBesideTheGapSlidesInAndOthersDoNot) {
  QPoint origin = ClientOrigin(window, 254);
  desktop.Click(origin + QPoint(53, 222));  // Start New Game
  ASSERT_TRUE(WaitFor([&] { return desktop.Geometry(id).height() > window.height(); }, 5s));
  std::this_thread::sleep_for(300ms);
  window = desktop.Geometry(id);
  origin = ClientOrigin(window, 321);
  const QImage dealt = desktop.Screenshot();
  const int gap = GapOf(dealt, origin);
  ASSERT_GE(gap, 0) << "exactly one holder shows";
  const QRect counter(155, 220, 51, 21);  // lblMoveCount in client pixels

  // A tile two places away: nothing moves, nothing is counted.
  const int far = gap % 4 < 2 ? gap + 2 : gap - 2;
  desktop.Drag(HolderCentre(origin, far), HolderCentre(origin, gap));
  const QImage refused = desktop.Screenshot();
  EXPECT_EQ(GapOf(refused, origin), gap);
  EXPECT_TRUE(SameRegion(dealt, refused, counter.translated(origin)));

  // A tile beside the gap: it slides in, its place becomes the gap, the counter changes.
  const int beside = gap % 4 < 3 ? gap + 1 : gap - 1;
  desktop.Drag(HolderCentre(origin, beside), HolderCentre(origin, gap));
  const QImage moved = desktop.Screenshot();
  EXPECT_EQ(GapOf(moved, origin), beside);
  EXPECT_FALSE(SameRegion(dealt, moved, counter.translated(origin)));
  EXPECT_TRUE(SamePixels(dealt.copy(counter.translated(origin)), CounterShowing("0")));
  EXPECT_TRUE(SamePixels(moved.copy(counter.translated(origin)), CounterShowing("1")));
  // The moved tile wears the face it wore before.
  EXPECT_TRUE(
      SamePixels(dealt.copy(QRect(HolderCentre(origin, beside) - QPoint(23, 23), QSize(46, 46))),
                 moved.copy(QRect(HolderCentre(origin, gap) - QPoint(23, 23), QSize(46, 46)))));
}

TEST(Splash, StandsAloneForAboutTwoSecondsThenTheMainWindowOpens) {
  Desktop desktop;
  ASSERT_TRUE(desktop.Ready());
  desktop.Launch();
  const QString about = desktop.FindWindow("About Tavro Puzzle", 10000);
  ASSERT_FALSE(about.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, 5s));
  const auto shown = std::chrono::steady_clock::now();
  const QString main = desktop.FindWindow("Tavro Puzzle", 100);
  EXPECT_TRUE(main.isEmpty() || !desktop.WindowShown(main)) << "the splash stands alone";
  QString opened;
  ASSERT_TRUE(WaitFor(
      [&] {
        opened = desktop.FindWindow("Tavro Puzzle", 0);
        return !opened.isEmpty() && desktop.WindowShown(opened);
      },
      6s));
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

TEST_F(RealWindow, TheAboutCommandOpensItMoreInfoMakesItTallerOkClosesIt) {
  const auto titles = MenuTitles(desktop.Screenshot(), window);
  ASSERT_EQ(titles.size(), 3u) << "Game, Picture, Help";
  desktop.Click({titles[2], window.top() + 9});
  std::this_thread::sleep_for(400ms);
  desktop.Click({titles[2] + 10, window.top() + 19 + 12});  // its only item, About
  const QString about = desktop.FindWindow("About Tavro Puzzle", 5000);
  ASSERT_FALSE(about.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, 5s));
  const QRect compact = desktop.Geometry(about);
  EXPECT_EQ(compact.size(), QSize(419, 206));
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(desktop.WindowShown(about)) << "from the menu it does not close by itself";
  desktop.Click(compact.topLeft() + QPoint(312 + 42, 168 + 11));  // More Info
  ASSERT_TRUE(WaitFor([&] { return desktop.Geometry(about).height() == 351; }, 3s));
  desktop.Click(compact.topLeft() + QPoint(312 + 42, 128 + 11));  // OK
  EXPECT_TRUE(WaitFor([&] { return !desktop.WindowShown(about); }, 3s));
  EXPECT_EQ(desktop.App().state(), QProcess::Running);
}

TEST(UnderAWindowManager, WindowsStayWhereThePlayerMovedThem) {
  Desktop desktop(true);
  ASSERT_TRUE(desktop.Ready()) << "Xvfb or openbox did not start";
  desktop.Launch();
  const QString id = desktop.FindWindow("Tavro Puzzle", 15000);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(id); }, 10s));
  std::this_thread::sleep_for(500ms);
  const QRect opened = desktop.ClientGeometry(id);
  ASSERT_EQ(opened.width(), 436);

  // By the title bar, which the window manager draws just above the window's own area.
  desktop.Drag(opened.topLeft() + QPoint(120, -8), opened.topLeft() + QPoint(120 - 150, -8 - 90));
  const QPoint placed = desktop.ClientGeometry(id).topLeft();
  ASSERT_EQ(placed, opened.topLeft() + QPoint(-150, -90)) << "the window manager moved it";

  // Points in the client area, below the menu bar, which is as tall as the window less it.
  auto at = [&](int clientHeight, QPoint p) {
    const QRect g = desktop.ClientGeometry(id);
    return QPoint(g.x(), g.bottom() + 1 - clientHeight) + p;
  };
  auto settled = [&](const std::function<bool(QRect)>& done) {
    WaitFor([&] { return done(desktop.ClientGeometry(id)); }, 3s);
    std::this_thread::sleep_for(300ms);
    return desktop.ClientGeometry(id).topLeft();
  };
  auto menuItem = [&](int title, int item) {
    const auto titles = MenuTitles(desktop.Screenshot(), desktop.ClientGeometry(id));
    ASSERT_EQ(titles.size(), 3u);
    desktop.Click({titles[title], placed.y() + 9});
    std::this_thread::sleep_for(400ms);
    desktop.Click({titles[title] + 10, placed.y() + 26 + 19 * item});
  };
  auto tall = [](QRect g) { return g.height() > 300; };
  auto shortWindow = [](QRect g) { return g.height() < 300; };

  desktop.Click(at(254, {53, 222}));  // Start New Game
  EXPECT_EQ(settled(tall), placed) << "Start";

  const int gap = GapOf(desktop.Screenshot(), at(321, {}));
  ASSERT_GE(gap, 0);
  const int beside = gap % 4 < 3 ? gap + 1 : gap - 1;
  desktop.Drag(HolderCentre(at(321, {}), beside), HolderCentre(at(321, {}), gap));
  EXPECT_EQ(GapOf(desktop.Screenshot(), at(321, {})), beside) << "a tile moved";
  EXPECT_EQ(desktop.ClientGeometry(id).topLeft(), placed) << "a move";

  desktop.Click(at(321, {30, 321 - 47 + 38}));  // Display Loaded Picture During Play
  EXPECT_EQ(settled([](QRect g) { return g.width() < 300; }), placed) << "the display box";

  desktop.Click(at(321, {158, 321 - 47 + 15}));  // Stop Game
  EXPECT_EQ(settled(shortWindow), placed) << "Stop";

  menuItem(0, 0);  // Game > New Game
  EXPECT_EQ(settled(tall), placed) << "New Game";

  menuItem(0, 1);  // Game > Stop Game
  EXPECT_EQ(settled(shortWindow), placed) << "Stop Game";

  menuItem(2, 0);  // Help > About
  const QString about = desktop.FindWindow("About Tavro Puzzle", 5000);
  ASSERT_FALSE(about.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, 5s));
  std::this_thread::sleep_for(300ms);
  const QRect compact = desktop.ClientGeometry(about);
  desktop.Drag(compact.topLeft() + QPoint(60, -8), compact.topLeft() + QPoint(60 + 100, -8 + 120));
  const QPoint aboutPlaced = desktop.ClientGeometry(about).topLeft();
  ASSERT_EQ(aboutPlaced, compact.topLeft() + QPoint(100, 120));
  desktop.Click(aboutPlaced + QPoint(312 + 42, 168 + 11));  // More Info
  ASSERT_TRUE(
      WaitFor([&] { return desktop.ClientGeometry(about).height() > compact.height(); }, 3s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(desktop.ClientGeometry(about).topLeft(), aboutPlaced) << "More Info";
  desktop.Click(aboutPlaced + QPoint(312 + 42, 128 + 11));  // OK
  EXPECT_TRUE(WaitFor([&] { return !desktop.WindowShown(about); }, 3s));
  EXPECT_EQ(desktop.ClientGeometry(id).topLeft(), placed);
}

// The window manager places the dialog as the game's transient, over the game; when it closes
// on a picture that takes seconds to load, the game is repainted at once, not left under the
// dialog's image until the load ends.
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
  const QString id = desktop.FindWindow("Tavro Puzzle", 15000);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(id); }, 10s));
  std::this_thread::sleep_for(500ms);
  const QRect game = desktop.ClientGeometry(id);
  const QPoint origin = ClientOrigin(game, 254);
  // Numbered tiles: the load leaves them as they are, so any change is the dialog's image.
  const QRect tiles(origin + QPoint(5, 5), QSize(200, 200));
  const QImage before = desktop.Screenshot();

  desktop.Click(origin + QPoint(285, 222));  // Load Picture
  const QString dialog = desktop.FindWindow("Load Picture", 5000);
  ASSERT_FALSE(dialog.isEmpty()) << "no open-file dialog";
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(dialog); }, 5s));
  std::this_thread::sleep_for(500ms);
  const QString transientFor = desktop.Tool("xprop", {"-id", dialog, "WM_TRANSIENT_FOR"});
  EXPECT_EQ(transientFor.section('#', 1).trimmed().toULongLong(nullptr, 0), id.toULongLong())
      << transientFor.toStdString();
  const QRect placed = desktop.ClientGeometry(dialog);
  const QPoint offCentre = placed.center() - game.center();
  EXPECT_LE(std::abs(offCentre.x()), 20) << "centred over the game: " << placed.x();
  EXPECT_LE(std::abs(offCentre.y()), 40) << "centred over the game: " << placed.y();

  desktop.Type(dialog, path);
  ASSERT_TRUE(WaitFor([&] { return !desktop.WindowShown(dialog); }, 5s));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(SameRegion(desktop.Screenshot(), before, tiles)) << "the dialog's image stayed";
  EXPECT_TRUE(WaitFor([&] { return QFileInfo(desktop.Folder() + "/Dove.jpg").size() > 0; }, 60s));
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
  const QString splash = desktop.FindWindow("About Tavro Puzzle", 10000);
  ASSERT_FALSE(splash.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(splash); }, 5s));
  desktop.Tool("xdotool", {"windowminimize", splash});
  QString id;
  ASSERT_TRUE(WaitFor(
      [&] {
        id = desktop.FindWindow("Tavro Puzzle", 0);
        return !id.isEmpty() && desktop.WindowShown(id);
      },
      6s))
      << "the main window opens after a minimised splash";
  EXPECT_FALSE(iconic(id));
  std::this_thread::sleep_for(500ms);

  const QRect window = desktop.ClientGeometry(id);
  const auto titles = MenuTitles(desktop.Screenshot(), window);
  ASSERT_EQ(titles.size(), 3u);
  desktop.Click({titles[2], window.top() + 9});
  std::this_thread::sleep_for(400ms);
  desktop.Click({titles[2] + 10, window.top() + 26});  // Help > About
  const QString about = desktop.FindWindow("About Tavro Puzzle", 5000);
  ASSERT_FALSE(about.isEmpty());
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, 5s));
  std::this_thread::sleep_for(300ms);

  desktop.Tool("xdotool", {"windowminimize", about});
  EXPECT_TRUE(WaitFor([&] { return iconic(about) && iconic(id); }, 3s))
      << "the blocked main window goes with it";
  desktop.Tool("xdotool", {"windowactivate", id});
  ASSERT_TRUE(WaitFor([&] { return !iconic(id) && !iconic(about); }, 3s));
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(about); }, 3s));
  std::this_thread::sleep_for(300ms);
  desktop.Click(desktop.ClientGeometry(about).topLeft() + QPoint(312 + 42, 128 + 11));  // OK
  EXPECT_TRUE(WaitFor([&] { return !desktop.WindowShown(about); }, 3s)) << "on top, and answers";
  EXPECT_EQ(desktop.App().state(), QProcess::Running);
}

QColor Piece(int k) { return QColor::fromHsv(k * 22, 220, 120 + (k % 4) * 40); }

TEST_F(RealWindowWithPicture, APicturePickedInTheDialogCutsIntoCellsAndTiles) {
  const QPoint origin = ClientOrigin(window, 254);
  QImage picture(160, 160, QImage::Format_RGB32);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) picture.setPixelColor(x, y, Piece(y / 40 * 4 + x / 40));
  const QString path = desktop.Folder() + "/pieces.bmp";
  ASSERT_TRUE(picture.save(path));
  desktop.Click(origin + QPoint(285, 222));  // Load Picture
  const QString dialog = desktop.FindWindow("Load Picture", 5000);
  ASSERT_FALSE(dialog.isEmpty()) << "no open-file dialog";
  desktop.Type(dialog, path);
  ASSERT_TRUE(WaitFor([&] { return !desktop.WindowShown(dialog); }, 5s));
  std::this_thread::sleep_for(500ms);
  const QImage shot = desktop.Screenshot();
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           6;
  };
  for (int k = 0; k < 16; ++k) {
    EXPECT_TRUE(near(shot.pixelColor(HolderCentre(origin, k) + QPoint(220, 0)), Piece(k)))
        << "preview cell " << k;
    if (k < 15) {
      EXPECT_TRUE(near(FaceColour(shot, origin, k), Piece(k))) << "tile " << k;
    }
  }
  QFile kept(desktop.Folder() + "/Dove.jpg");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.read(2) == "BM") << "kept as a bitmap";
}

// A file manager's drag: pressed on another client's window, carried over the target in small
// steps and released there. What the program answered: "copy", or "ignore" when it refused.
QString DragFileOnto(Desktop& desktop, const QString& file, QPoint target) {
  QProcess source;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", desktop.Display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  source.setProcessEnvironment(env);
  source.start(TAVRO_DRAG_SOURCE, {file});
  if (!source.waitForStarted(5000)) return "no drag source";
  const QString id = desktop.FindWindow("Drag Source", 10000);
  if (id.isEmpty() || !WaitFor([&] { return desktop.WindowShown(id); }, 5s)) return "no window";
  std::this_thread::sleep_for(300ms);
  desktop.Drag(desktop.Geometry(id).center(), target);
  if (!source.waitForFinished(10000)) {
    source.kill();
    source.waitForFinished();
    return "no answer";
  }
  return QString::fromLocal8Bit(source.readAllStandardOutput()).trimmed();
}

TEST_F(RealWindow, APictureFileDroppedFromAnotherProgramLoadsAndDuringAGameIsRefused) {
  QPoint origin = ClientOrigin(window, 254);
  QImage picture(160, 160, QImage::Format_RGB32);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) picture.setPixelColor(x, y, Piece(y / 40 * 4 + x / 40));
  const QString pieces = desktop.Folder() + "/pieces.png";
  ASSERT_TRUE(picture.save(pieces));
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           6;
  };
  EXPECT_EQ(DragFileOnto(desktop, pieces, HolderCentre(origin, 5) + QPoint(220, 0)), "copy");
  std::this_thread::sleep_for(500ms);
  const QImage shot = desktop.Screenshot();
  for (int k = 0; k < 16; ++k)
    EXPECT_TRUE(near(shot.pixelColor(HolderCentre(origin, k) + QPoint(220, 0)), Piece(k)))
        << "preview cell " << k;
  const QString kept = desktop.Folder() + "/Dove.jpg";
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray keptBytes = file.readAll();
  EXPECT_TRUE(keptBytes.startsWith("BM")) << "kept as a bitmap";

  // While a game runs the window refuses the drag, and nothing changes.
  desktop.Click(origin + QPoint(53, 222));  // Start New Game
  ASSERT_TRUE(WaitFor([&] { return desktop.Geometry(id).height() > window.height(); }, 5s));
  std::this_thread::sleep_for(300ms);
  window = desktop.Geometry(id);
  origin = ClientOrigin(window, 321);
  QImage grey(160, 160, QImage::Format_RGB32);
  grey.fill(Qt::darkGray);
  const QString other = desktop.Folder() + "/other.png";
  ASSERT_TRUE(grey.save(other));
  const QImage before = desktop.Screenshot();
  EXPECT_EQ(DragFileOnto(desktop, other, HolderCentre(origin, 5) + QPoint(220, 0)), "ignore");
  std::this_thread::sleep_for(500ms);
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
  const QString id = desktop.FindWindow("Tavro Puzzle", 15000);
  ASSERT_FALSE(id.isEmpty()) << "the main window never appeared";
  ASSERT_TRUE(WaitFor([&] { return desktop.WindowShown(id); }, 10s));
  std::this_thread::sleep_for(500ms);
  const QPoint origin = ClientOrigin(desktop.Geometry(id), 254);
  const QImage shot = desktop.Screenshot();
  for (int k = 0; k < 16; ++k) {
    const QColor c = shot.pixelColor(HolderCentre(origin, k) + QPoint(220, 0));
    EXPECT_LE(std::abs(c.red() - Piece(k).red()) + std::abs(c.green() - Piece(k).green()) +
                  std::abs(c.blue() - Piece(k).blue()),
              6)
        << "preview cell " << k;
  }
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
