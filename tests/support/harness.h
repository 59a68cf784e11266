// What the tests share: a scripted host, the game's two windows, and real input on them.
#pragma once

#include <QImage>
#include <QPoint>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/forms.h"
#include "runtime/host.h"
#include "ui/about/frmAbout.h"
#include "ui/main/frmPicturePuzzle.h"

// The offscreen platform warns each time a window is raised or sized: no news, so not shown.
void QuietOffscreenWarnings();

// Points HOME and the XDG folders at a folder of the process's own, removed when it ends, so
// that what Qt and the game write (the file dialog's history, caches, a kept picture) never
// reaches the user's. Call before the application object is made.
void UsePrivateHome();

// Reaches the main window's private procedures, which the run time's events call.
struct PuzzleTestAccess {
  static void MoveTileToHolder(frmPicturePuzzle& f, int t, int h) { f.MoveTileToHolder(t, h); }
  static bool IsHolderOccupied(frmPicturePuzzle& f, int h) { return f.IsHolderOccupied(h); }
  static bool IsPuzzleSolved(frmPicturePuzzle& f) { return f.IsPuzzleSolved(); }
  static void ShuffleTiles(frmPicturePuzzle& f) { f.ShuffleTiles(); }
  static void PositionGrid(frmPicturePuzzle& f, frmPicturePuzzle::Grid kind, int left, int top) {
    f.PositionGrid(kind, left, top);
  }
  static rules::Screen ShownBoard(frmPicturePuzzle& f) { return f.ShownBoard(); }
  static void PaintTiles(frmPicturePuzzle& f) { f.PaintTiles(); }
  static bool LoadPuzzlePicture(frmPicturePuzzle& f, const std::string& path, bool save) {
    return f.LoadPuzzlePicture(path, save);
  }
};

class ScriptedHost final : public rt::Host {
 public:
  struct Message {
    std::string prompt;
    int buttons;
    std::string title;
  };
  std::vector<Message> messages;
  std::vector<rt::OpenFileRequest> openRequests;
  std::deque<std::optional<std::string>> openAnswers;
  std::vector<std::string> modalForms;
  // Runs while a modal window is up; the window is closed afterwards if it still is loaded.
  std::function<void(rt::Form&)> onModal;
  // Called when a message box is shown, before it is answered.
  std::function<void(const Message&)> onMessage;

  ScriptedHost() { rt::SetHost(this); }
  ~ScriptedHost() override { rt::SetHost(nullptr); }

  int MsgBox(const std::string& prompt, int buttons, const std::string& title) override;
  std::optional<std::string> ShowOpen(const rt::OpenFileRequest& request) override;
  void RunModal(rt::Form& form) override;
};

// The two windows of the game, loaded with a scripted host, a manual clock, the fixed random
// start and a program folder of its own.
class GameFixture {
 public:
  explicit GameFixture(bool withDefaultPicture = false);
  ~GameFixture();

  void Start();  // loads the main window (splash and all) and shows it
  QString AppDir() const { return appDir.path(); }

  QTemporaryDir appDir;
  ScriptedHost host;
  frmAbout about;
  frmPicturePuzzle main{about};
};

// Input through the window's normal event path, positions in client pixels.
QPoint ClientToWindow(const rt::Form& form, QPoint clientPx);
QPoint CenterOf(const rt::Control& control);  // in client pixels
void Press(rt::Form& form, QPoint clientPx);
void MoveTo(rt::Form& form, QPoint clientPx);
void Release(rt::Form& form, QPoint clientPx);
// A press at once after the last click, where it was: the second press of a double click.
void PressAgain(rt::Form& form, QPoint clientPx);
// Two clicks at once at the control's centre, through the window: a double click.
void DoubleClick(const rt::Control& control);
// Press on the first point, move through the others, release on the last.
void DragAlong(rt::Form& form, const std::vector<QPoint>& path);
void ClickButton(const rt::Control& button);
void ChooseMenu(const rt::Menu& item);

// What the window shows, grabbed from its client area at one pixel per pixel.
QImage GrabClient(const rt::Form& form);

// A board as sixteen cells, holder by holder: "1 2 3 ... 15 ." with '.' for the gap.
std::string BoardText(frmPicturePuzzle& f);
// Puts tile t on the holder the text names, through the board model itself.
void SetBoard(frmPicturePuzzle& f, const std::string& board);
// The holder a board text leaves empty; -1 when it names none.
int GapIn(const std::string& board);
// The first deal after the fixed random start, holder by holder. Its gap is holder 5, with a
// tile on every side of it: 6 left, 10 right, 5 above, 4 below.
inline const std::string FirstDeal = "15 5 3 14 6 . 10 9 7 4 11 13 1 12 2 8";
inline const int FirstDealGap = GapIn(FirstDeal);

// A whole file's bytes (none when it cannot be read), and a file written with exactly these.
QByteArray Bytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Writes a picture of w x h pixels whose 4 x 4 cells each have their own colour.
QColor CellColour(int k);
void WriteCellPicture(const QString& path, int w, int h, const char* format = "BMP");
