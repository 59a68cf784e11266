// The shared test harness: scripted host, game fixture, input and board helpers.
#include "tests/support/harness.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "runtime/basic.h"
#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"

namespace {
QtMessageHandler standardHandler = nullptr;
void DropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith("This plugin does not support")) return;
  standardHandler(type, context, text);
}
}  // namespace

// Call this once. A second call would get DropOffscreenNotices back as the previous handler, and
// the filter would then call itself without end.
void QuietOffscreenWarnings() { standardHandler = qInstallMessageHandler(DropOffscreenNotices); }

// The folder is a function static, so it lasts until the process's statics are destroyed and
// outlives the application object in main. Without a valid folder the program exits rather than
// let tests write into the user's own home.
void UsePrivateHome() {
  static QTemporaryDir home(QDir::temp().filePath("tavro-home-XXXXXX"));
  if (!home.isValid()) {
    std::fprintf(stderr, "no private home folder: %s\n", qPrintable(home.errorString()));
    std::exit(1);
  }
  const QDir dir(home.path());
  const std::pair<const char*, const char*> folders[] = {{"HOME", "."},
                                                         {"XDG_CONFIG_HOME", ".config"},
                                                         {"XDG_CACHE_HOME", ".cache"},
                                                         {"XDG_DATA_HOME", ".local/share"},
                                                         {"XDG_RUNTIME_DIR", "runtime"}};
  for (const auto& [variable, folder] : folders) {
    // cleanPath turns the "." entry into the home folder itself, without a trailing "/.".
    const QString path = QDir::cleanPath(dir.filePath(folder));
    dir.mkpath(folder);
    qputenv(variable, QFile::encodeName(path));
  }
  // The XDG rules want the runtime folder open to its owner alone, and Qt checks this.
  QFile::setPermissions(dir.filePath("runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The message is recorded before onMessage runs, so the callback already finds it at the back of
// the list. The answer is vbOK whichever buttons were asked for.
int ScriptedHost::MsgBox(const std::string& prompt, int buttons, const std::string& title) {
  messages.push_back({prompt, buttons, title});
  if (onMessage) onMessage(messages.back());
  return rt::vbOK;
}

// Answers are used up in order, one for each request. A queued nullopt gives the same result as an
// empty queue, which lets a test place a refusal between two files.
std::optional<std::string> ScriptedHost::ShowOpen(const rt::OpenFileRequest& request) {
  openRequests.push_back(request);
  if (openAnswers.empty()) return std::nullopt;
  auto answer = openAnswers.front();
  openAnswers.pop_front();
  return answer;
}

// Shows the form modeless so that Show returns at once, then lets onModal play the user. The call
// comes back only with the form unloaded, as a modal call would after its window closes; without
// an onModal handler that happens immediately.
void ScriptedHost::RunModal(rt::Form& form) {
  modalForms.push_back(form.Name());
  // Modal as the real host shows it, so the windows below are blocked meanwhile.
  if (QWidget* w = rt::testing::WindowOf(form)) w->setWindowModality(Qt::ApplicationModal);
  form.Show(rt::vbModeless);
  if (onModal) onModal(form);
  if (form.IsLoaded()) form.Unload();
}

// The members exist before this body runs, so the host is already registered. The folder, clock
// and random start must be set before Start loads the main window: the deal in FirstDeal depends
// on ResetRnd.
GameFixture::GameFixture(bool withDefaultPicture) {
  rt::testing::SetAppPath(appDir.path().toStdString());
  rt::testing::UseManualClock(46000.25);
  rt::testing::ResetRnd();
  // Keys an earlier test pressed would leave the focus marked.
  rt::testing::UsePointer();
  if (withDefaultPicture) WriteCellPicture(appDir.filePath("Dove.jpg"), 200, 200, "JPEG");
  // The splash closes when its timer fires, as it does for a player who waits.
  host.onModal = [](rt::Form&) { rt::testing::AdvanceClock(2000); };
}

GameFixture::~GameFixture() {
  // QTest keeps the button state between tests: leave it released.
  if (QWidget* w = rt::testing::WindowOf(main); w && w->windowHandle())
    QTest::mouseRelease(w->windowHandle(), Qt::LeftButton);
  // Both forms are unloaded here while the host is still registered, since members are destroyed
  // only after this body. The real clock and the empty path then keep this test's settings from
  // reaching the next.
  main.Unload();
  about.Unload();
  rt::testing::UseRealClock();
  rt::testing::SetAppPath("");
}

void GameFixture::Start() {
  main.Load();
  main.Show();
}

QPoint ClientToWindow(const rt::Form& form, QPoint p) {
  return rt::testing::ClientOf(form)->mapTo(rt::testing::WindowOf(form), p);
}

QPoint CenterOf(const rt::Control& c) {
  QWidget* w = rt::testing::WidgetOf(c);
  return w->mapTo(rt::testing::ClientOf(c.Parent()), w->rect().center());
}

// The event goes to the native window, not to a widget, so Qt itself finds what lies under the
// point and honours grabs and modality. The window must have been shown, or there is no window
// handle.
void Press(rt::Form& form, QPoint p) {
  QTest::mousePress(rt::testing::WindowOf(form)->windowHandle(), Qt::LeftButton, {},
                    ClientToWindow(form, p));
}
void MoveTo(rt::Form& form, QPoint p) {
  QTest::mouseMove(rt::testing::WindowOf(form)->windowHandle(), ClientToWindow(form, p));
}
void Release(rt::Form& form, QPoint p) {
  QTest::mouseRelease(rt::testing::WindowOf(form)->windowHandle(), Qt::LeftButton, {},
                      ClientToWindow(form, p));
}

void PressAgain(rt::Form& form, QPoint p) {
  // QTest puts a double-click interval after every release so that clicks stay single.
  QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
  Press(form, p);
}

void DoubleClick(const rt::Control& control) {
  const QPoint p = CenterOf(control);
  Press(control.Parent(), p);
  Release(control.Parent(), p);
  PressAgain(control.Parent(), p);
  Release(control.Parent(), p);
}

// The path needs at least one point. With two points the loop does not run and the drag is just a
// press and a release elsewhere.
void DragAlong(rt::Form& form, const std::vector<QPoint>& path) {
  Press(form, path.front());
  for (size_t i = 1; i + 1 < path.size(); ++i) MoveTo(form, path[i]);
  Release(form, path.back());
}

void ClickButton(const rt::Control& button) {
  QTest::mouseClick(rt::testing::WidgetOf(button), Qt::LeftButton);
}

void ChooseMenu(const rt::Menu& item) { rt::testing::ActionOf(item)->trigger(); }

// Resetting the ratio changes no pixels, only the scale attached to them. RGB32 has no alpha, so
// two grabs differ in colour alone.
QImage GrabClient(const rt::Form& form) {
  QImage image = rt::testing::ClientOf(form)->grab().toImage();
  image.setDevicePixelRatio(1.0);
  return image.convertToFormat(QImage::Format_RGB32);
}

// Tiles count from 0 in the model and from 1 in the text, so tile 14 on the first holder reads
// "15".
std::string BoardText(frmPicturePuzzle& f) {
  // What the player sees, as the screen reader is told it: by the same rule.
  const rules::Screen screen = PuzzleTestAccess::ShownBoard(f);
  std::ostringstream out;
  for (int h = 0; h < rules::Places; ++h) {
    const std::optional<int> t = rules::TileShownOn(screen, h);
    out << (h ? " " : "") << (t ? std::to_string(*t + 1) : ".");
  }
  return out.str();
}

// Reads at most sixteen cells and moves only the tiles named: "6" in the fifth cell moves tile 5
// to holder 4. A dot moves nothing, so the gap is simply the holder no tile was sent to.
void SetBoard(frmPicturePuzzle& f, const std::string& board) {
  std::istringstream in(board);
  std::string cell;
  for (int h = 0; h < 16 && in >> cell; ++h)
    if (cell != ".") PuzzleTestAccess::MoveTileToHolder(f, std::stoi(cell) - 1, h);
}

int GapIn(const std::string& board) {
  std::istringstream in(board);
  std::string cell;
  for (int h = 0; in >> cell; ++h)
    if (cell == ".") return h;
  return -1;
}

// k must be from 0 to 15; it indexes the table unchecked.
QColor CellColour(int k) {
  static const QColor colours[16] = {
      {230, 25, 75},  {60, 180, 75},   {255, 225, 25}, {0, 130, 200},
      {245, 130, 48}, {145, 30, 180},  {70, 240, 240}, {240, 50, 230},
      {210, 245, 60}, {250, 190, 212}, {0, 128, 128},  {220, 190, 255},
      {170, 110, 40}, {128, 0, 0},     {0, 0, 128},    {128, 128, 128}};
  return colours[k];
}

void WriteCellPicture(const QString& path, int w, int h, const char* format) {
  QImage image(w, h, QImage::Format_RGB32);
  // Integer division picks the cell: in a 200 x 200 picture, x = 150 and y = 60 give row 240 / 200
  // = 1 and column 600 / 200 = 3, so cell 1 * 4 + 3 = 7. A picture one pixel wide only has column
  // 0, that is cells 0, 4, 8 and 12.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, CellColour(y * 4 / h * 4 + x * 4 / w));
  image.save(path, format, 100);
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function; the calling test records the failure and goes on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}
