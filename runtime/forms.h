// Windows and controls of the forms runtime: twips, design values, events as plain callables.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/picture.h"

namespace rt {

inline constexpr int TwipsPerPixel = 15;

// &H00BBGGRR, or &H800000nn for system colour nn.
using Color = std::uint32_t;
inline constexpr Color vbWindowBackground = 0x80000005;
inline constexpr Color vbWindowText = 0x80000008;
inline constexpr Color vbButtonFace = 0x8000000F;

enum DragOverState { vbEnter = 0, vbLeave = 1, vbOver = 2 };
enum DragAction { vbCancel = 0 };
enum DragModeValue { vbManual = 0, vbAutomatic = 1 };
enum AlignValue { vbAlignNone = 0, vbAlignBottom = 2 };
enum AlignmentValue { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };
enum BorderStyleValue { vbBSNone = 0, vbFixedSingle = 1 };
// A tool window has a small caption, a close box only, and no taskbar entry.
enum FormBorderValue { vbFormFixedSingle = 1, vbFormFixedToolWindow = 4 };
enum StartUpPositionValue { vbStartUpManual = 0, vbStartUpScreen = 2 };
enum BackStyleValue { vbTransparent = 0, vbOpaque = 1 };
enum CheckBoxValue { vbUnchecked = 0, vbChecked = 1 };
enum ZOrderPosition { vbBringToFront = 0, vbSendToBack = 1 };
enum FormShowValue { vbModeless = 0, vbModal = 1 };
// Key codes as the classic run time numbers them, and the Shift argument's bits.
enum KeyCodeValue { vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39, vbKeyDown = 40, vbKeyB = 66 };
enum ShiftValue { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };
// What screen readers call a control where its kind does not say it: a cell of a grid, such as
// a place on a board, whose name says what it holds.
enum AccessibleRoleValue { rtRoleByKind = 0, rtRoleCell = 1 };
// Drops from other programs, such as files from a file manager.
enum OLEDropModeValue { vbOLEDropNone = 0, vbOLEDropManual = 1 };
enum OLEDropEffectValue { vbDropEffectNone = 0, vbDropEffectCopy = 1 };

// What another program drags over a window: the files, when it is files and nothing but
// files on this computer; else no files at all.
struct DataObject {
  std::vector<std::string> Files;
};

// A trappable run-time error, numbered as the classic run time numbers them.
class Error : public std::runtime_error {
 public:
  Error(int number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  int Number() const { return number_; }

 private:
  int number_;
};

inline constexpr int errOutOfMemory = 7;
inline constexpr int errControlArrayElementMissing = 340;
inline constexpr int errFileNotFound = 53;
inline constexpr int errInvalidPicture = 481;
inline constexpr int errPathFileAccess = 75;

struct Font {
  std::string Name = "MS Sans Serif";
  double Size = 8.25;
  bool Bold = false;
  int Charset = 0;
};

class Form;
class Menu;

namespace detail {
struct ControlImpl;
struct FormImpl;
struct MenuImpl;
struct TimerImpl;
class FormAccess;
}  // namespace detail

// Base of every windowed control. Its state lives while its form is loaded (see Form).
class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  int Index() const { return index_; }
  Form& Parent() const { return form_; }

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int twips);
  void SetTop(int twips);
  void SetWidth(int twips);
  void SetHeight(int twips);
  void Move(int left, int top);

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  const std::string& Tag() const;
  void SetTag(std::string tag);

  void SetBackColor(Color color);
  void SetForeColor(Color color);
  void SetFont(const rt::Font& font);

  // Brings the control to the front of its container's stacking order, or sends it to the back.
  void ZOrder(ZOrderPosition position = vbBringToFront);

  // Automatic: a press, a double click's second press too, starts a drag. A drag ends without
  // a drop when code cancels it, sets the drag mode to manual, hides or places the control
  // (or its container), or unloads the form, and when a modal window blocks the form.
  DragModeValue DragMode() const;
  void SetDragMode(DragModeValue mode);
  // Ends the drag under way without a drop, the one action a drag takes from code.
  void Drag(DragAction action);

  // What screen readers say of the control; nothing drawn depends on them. Buttons, check
  // boxes and labels are named by their captions unless a name is given.
  void SetAccessibleName(std::string name);
  void SetAccessibleDescription(std::string description);
  void SetAccessibleRole(AccessibleRoleValue role);
  void SetFocus();
  // False: Tab passes the control by; a click or code still gives it the focus. Tab passes by
  // a control outside its window's client area too.
  void SetTabStop(bool stop);

  std::function<void(Control& source, int x, int y, DragOverState state)> DragOver;
  std::function<void(Control& source, int x, int y)> DragDrop;

  enum class Kind { PictureBox, Label, CommandButton, CheckBox };

 protected:
  Control(Form& form, Kind kind, std::string name, int index, Control* container);
  detail::ControlImpl& impl() const;

 private:
  friend class detail::FormAccess;
  Form& form_;
  Kind kind_;
  std::string name_;
  int index_;
  Control* container_;
  std::unique_ptr<detail::ControlImpl> impl_;
};

class PictureBox : public Control {
 public:
  PictureBox(Form& form, std::string name, int index = -1, Control* container = nullptr);

  void SetBorderStyle(BorderStyleValue style);
  void SetAlign(AlignValue align);
  // A picture set afterwards sizes the box to itself, border included.
  void SetAutoSize(bool on);

  // The background picture, and a copy of the persistent drawing. Every box keeps what is
  // drawn in it until it is drawn over or cleared, so nothing has to be redrawn.
  void SetPicture(const rt::Picture& picture);
  rt::Picture Image() const;

  void Cls();
  // Prints a whole number as the run time does: sign place, digits, one space; then a new line.
  void Print(int number);
  // The whole picture at its own size with its top-left at (x1, y1).
  void PaintPicture(const rt::Picture& picture, int x1, int y1);
  // Source rectangle (x2, y2, w2, h2) of the picture, in twips, stretched into (x1, y1, w1, h1).
  void PaintPicture(const rt::Picture& picture, double x1, double y1, double w1, double h1,
                    double x2, double y2, double w2, double h2);
};

// Drawing that shows all at once or not at all: while one lives, PaintPicture draws into copies
// of the boxes' drawings, and Commit puts them all in place, once every picture drawn is still
// whole (a file read as it is drawn unchanged since it was taken); left without Commit, or when
// Commit raises Error 481, every box keeps what it showed. Drawing after Commit lands at once.
// One at a time.
class PaintBatch {
 public:
  PaintBatch();
  ~PaintBatch();
  PaintBatch(const PaintBatch&) = delete;
  PaintBatch& operator=(const PaintBatch&) = delete;
  void Commit();
};

class Label : public Control {
 public:
  Label(Form& form, std::string name, int index = -1, Control* container = nullptr);

  const std::string& Caption() const;
  void SetCaption(std::string caption);
  void SetAlignment(AlignmentValue alignment);
  void SetBorderStyle(BorderStyleValue style);
  void SetBackStyle(BackStyleValue style);
  // A value shown beside its caption: screen readers read the caption label's text, then
  // this one's ("Total Moves 3"), and never the caption alone. The window's values are its
  // status bar to them, read on demand. Set at design.
  void SetAccessibleLabel(Label& caption);
};

// What a command button and a check box share: the caption on or beside them, and Click.
class Button : public Control {
 public:
  const std::string& Caption() const;
  void SetCaption(std::string caption);

  std::function<void()> Click;

 protected:
  using Control::Control;
};

class CommandButton : public Button {
 public:
  CommandButton(Form& form, std::string name, int index = -1, Control* container = nullptr);

  // Enter presses the default button unless another button has the focus; Esc the cancel one.
  bool Default() const;
  void SetDefault(bool on);
  bool Cancel() const;
  void SetCancel(bool on);
};

// A change of its value raises Click, whether the user or code made it; setting the same value
// raises nothing.
class CheckBox : public Button {
 public:
  CheckBox(Form& form, std::string name, int index = -1, Control* container = nullptr);

  CheckBoxValue Value() const;
  void SetValue(CheckBoxValue value);
};

// A top-level menu (parent null) or an item in one. Choosing an item raises Click and leaves
// its check mark alone: only code changes the mark.
class Menu {
 public:
  Menu(Form& form, std::string name);
  Menu(Menu& parent, std::string name);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Caption() const;
  // "-" makes a separator line.
  void SetCaption(std::string caption);
  bool Checked() const;
  void SetChecked(bool on);
  std::function<void()> Click;

 private:
  friend class detail::FormAccess;
  detail::MenuImpl& impl() const;
  Form& form_;
  Menu* parent_;
  std::string name_;
  std::unique_ptr<detail::MenuImpl> impl_;
};

class Timer {
 public:
  Timer(Form& form, std::string name);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool Enabled() const;
  // Enabling starts a fresh Interval count.
  void SetEnabled(bool on);
  int Interval() const;
  void SetInterval(int ms);

  // Recurs every Interval ms while enabled; never re-entered.
  std::function<void()> Tick;

 private:
  friend class detail::FormAccess;
  detail::TimerImpl& impl() const;
  Form& form_;
  std::string name_;
  std::unique_ptr<detail::TimerImpl> impl_;
};

// A line drawn on the window's own surface, below every control.
class Line {
 public:
  Line(Form& form, std::string name, int index = -1);
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  Color BorderColor = 0x00000000;
  int BorderWidth = 1;
  bool Visible = true;
  int Index() const { return index_; }

 private:
  int index_;
};

// A fixed set of like controls addressed by index; a missing index raises error 340.
template <class T>
class ControlArray {
 public:
  // Indices first to first + count - 1.
  ControlArray(Form& form, const std::string& name, int count, Control* container = nullptr,
               int first = 0)
      : first_(first) {
    for (int i = first; i < first + count; ++i) {
      if constexpr (std::is_same_v<T, Line>) items_.push_back(std::make_unique<T>(form, name, i));
      else items_.push_back(std::make_unique<T>(form, name, i, container));
    }
  }

  T& operator()(int index) const {
    const int at = index - first_;
    if (at < 0 || at >= static_cast<int>(items_.size()))
      throw Error(errControlArrayElementMissing,
                  "Control array element '" + std::to_string(index) + "' doesn't exist");
    return *items_[at];
  }
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  int first_;
  std::vector<std::unique_ptr<T>> items_;
};

// A window. Touching anything of an unloaded form, a property or method of the form itself or
// of one of its controls, menus or timers, reading as well as writing, loads it unseen first,
// as the run time does: the design values, then Form_Load. Only Name, IsLoaded, Load, Unload,
// Show, which loads it anyway, and the event members leave it as it is.
class Form {
 public:
  explicit Form(std::string name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }
  bool IsLoaded() const;
  // Loads the window unseen: controls take their design values, then Form_Load runs.
  void Load();
  // Destroys the controls; the next load starts again from the design values.
  void Unload();
  // Modal: returns after the window has been unloaded.
  void Show(FormShowValue modal = vbModeless);

  const std::string& Caption() const;
  void SetCaption(std::string caption);
  // Outer sizes and position, title bar, menu bar and frame included, read back as set; Left
  // and Top follow the window when the player or the window manager moves it, and a new
  // Width or Height keeps the top-left corner where it is.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int twips);
  void SetTop(int twips);
  void SetWidth(int twips);
  void SetHeight(int twips);
  // The client area.
  int ScaleWidth() const;
  int ScaleHeight() const;

  void SetBackColor(Color color);
  void SetBorderStyle(FormBorderValue style);
  void SetStartUpPosition(StartUpPositionValue position);
  // Files holding the window's icon, one size each (any format Qt reads).
  void SetIcon(const std::vector<std::string>& files);
  // Keyboard focus order of the controls listed, first to last; the rest follow.
  void SetTabOrder(const std::vector<Control*>& order);
  // The controls take one stop between them in the tab order: the one that had the focus last,
  // the first until one has. They stand next to each other in the order.
  void SetTabGroup(const std::vector<Control*>& members);

  // A control of this window is being dragged, from the press until the drop or the cancel.
  bool Dragging() const;

  // With KeyPreview on, KeyDown sees every key pressed in the window before the control with
  // the focus does; a handler that sets KeyCode to 0 keeps the key from the control. Keys held
  // down raise it again at each repeat.
  bool KeyPreview() const;
  void SetKeyPreview(bool on);

  // Manual: OLEDragOver hears a drag from another program over the window, OLEDragDrop its
  // drop. Each is handed Effect as vbDropEffectCopy; a handler that sets vbDropEffectNone
  // refuses, and the pointer shows it. None refuses every drop without asking.
  OLEDropModeValue OLEDropMode() const;
  void SetOLEDropMode(OLEDropModeValue mode);

  // Tells screen readers of a change no focus shows, such as a game started; nothing is drawn.
  void Announce(const std::string& message);
  // What screen readers say of the window besides its caption.
  void SetAccessibleDescription(std::string description);
  // Screen readers read the window's texts in sight as it opens, as they read a dialog's. For
  // the next showing only: a load starts without it.
  void SetReadOnOpening(bool on);

  // Runs next once the window shows on screen what it draws: at once when nothing lies over
  // it, else from the event loop once the window system has taken down what a closed dialog or
  // window left over it and this window has painted that part again (or after two seconds, for
  // a window system that never says). No nested event loop: the window takes its events
  // meanwhile, and unloading it drops next. For work that holds the window up for a while.
  void AfterRepaint(std::function<void()> next);
  // Draws what has changed in the window now, rather than when the event loop comes back to it,
  // and waits for the window system to have it: for work that holds the program right after.
  void Refresh();

  std::function<void(Control& source, int x, int y, DragOverState state)> DragOver;
  std::function<void(Control& source, int x, int y)> DragDrop;
  std::function<void(int& KeyCode, int Shift)> KeyDown;
  std::function<void(const DataObject& Data, int& Effect, int x, int y, DragOverState state)>
      OLEDragOver;
  std::function<void(const DataObject& Data, int& Effect, int x, int y)> OLEDragDrop;

 protected:
  // Design-time values of the window and its controls, applied at every load.
  virtual void Design() {}
  virtual void Form_Load() {}

 private:
  friend class detail::FormAccess;
  detail::FormImpl& impl() const;
  std::string name_;
  std::unique_ptr<detail::FormImpl> impl_;
};

}  // namespace rt
