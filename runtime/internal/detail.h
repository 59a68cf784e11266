// Inside the runtime: the Qt objects behind forms, controls, menus, timers and pictures.
#pragma once

#include <QAction>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/basic.h"
#include "runtime/forms.h"
#include "runtime/internal/cut.h"
#include "runtime/picture.h"

class QAccessibleInterface;
class QApplication;
class QCoreApplication;
class QEventLoop;
class QPainter;

namespace rt::detail {

inline int Pixels(double twips) { return static_cast<int>(RoundHalfEven(twips / TwipsPerPixel)); }
QColor ToQColor(Color color);
QFont ToQFont(const rt::Font& font);
// "&Load" shows "Load": the ampersand marks the access key; "&&" is a literal one.
QString WithoutAccessKey(const std::string& caption);

class FileBitmap;

struct PictureData {
  QImage image;  // the pixels, unless the game's own bitmap file holds them
  std::shared_ptr<const FileBitmap> file;
  // Device-independent pixels of the whole picture, also when it was decoded smaller.
  QSizeF size;
  mutable QImage fromFile;  // the file's rows as an image, made the first time one is asked for
};

struct PictureAccess {
  // Null for no picture, or when the file's rows cannot be made into an image.
  static const QImage* Image(const Picture& p);
  // The pixels as rows in memory or in the file; no rows (neither a top nor a source) for
  // pixel formats other than 32-bit.
  static PixelRows Rows(const Picture& p);
  static QSizeF Size(const Picture& p) { return p.data_ ? p.data_->size : QSizeF(); }
  // False when the picture's rows come from a file that has changed since it was taken.
  static bool StillWhole(const Picture& p);
  static Picture Make(QImage image);
  static Picture Make(QImage image, QSizeF size);
  static Picture Make(std::shared_ptr<const FileBitmap> file);
};

struct ControlImpl {
  QWidget* widget = nullptr;
  QObject guard;  // owns the connections and the event filter, which die with the state
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true, enabled = true;
  std::string tag;
  Color back = vbButtonFace, fore = vbWindowText;
  rt::Font font;
  DragModeValue dragMode = vbManual;
  // picture box
  BorderStyleValue borderStyle = vbFixedSingle;
  bool autoSize = false;
  AlignValue align = vbAlignNone;
  QImage image;  // the persistent drawing over the inner area, at the device pixel ratio
  Picture picture;
  int currentX = 0, currentY = 0;
  // label, button, check box
  std::string caption;
  AlignmentValue alignment = vbLeftJustify;
  BackStyleValue backStyle = vbOpaque;
  bool isDefault = false, isCancel = false;
  CheckBoxValue value = vbUnchecked;
  // keyboard focus: a tab stop, and the index of the form's tab group it belongs to, if any
  bool tabStop = true;
  int tabGroup = -1;
  // screen readers
  std::string accessibleName, accessibleDescription;
  AccessibleRoleValue accessibleRole = rtRoleByKind;
  Control* accessibleLabel = nullptr;
};

struct MenuImpl {
  QPointer<QMenu> menu;      // a top-level menu
  QPointer<QAction> action;  // its title in the bar, or the item
  QObject guard;
  std::string caption;
  bool checked = false;
};

struct TimerImpl {
  QTimer qtimer;
  bool enabled = false;
  int interval = 0;
  bool inTick = false;
};

class FormWindow;
class RepaintWatch;

struct DragTracker {
  Control* source = nullptr;
  QPointF grabOffset;  // pointer position inside the source, pixels
  bool active = false;
  // Where the pointer was last seen: a control, the bare form, or nothing.
  Control* overControl = nullptr;
  bool overForm = false;
};

// What the design and the code set on a form, from its defaults again at every load: Load
// assigns it whole, so nothing set in one load outlives its unload.
struct FormSettings {
  std::string caption;
  int left = 0, top = 0, width = 4800, height = 3600;
  bool positioned = false;
  Color back = vbButtonFace;
  FormBorderValue borderStyle = vbFormFixedSingle;
  StartUpPositionValue startUpPosition = vbStartUpManual;
  std::vector<std::string> iconFiles;
  std::vector<Control*> tabOrder;
  struct TabGroup {
    std::vector<Control*> members;
    Control* current;  // the one Tab stops at
  };
  std::vector<TabGroup> tabGroups;
  bool keyPreview = false;
  bool readOnOpening = false;  // a dialog to screen readers
  std::string accessibleDescription;
};

struct FormImpl : FormSettings {
  std::vector<Control*> controls;
  std::vector<Menu*> menus;
  std::vector<Timer*> timers;
  std::vector<Line*> lines;
  bool loaded = false;
  bool designing = false;  // design values raise no events
  QPointer<QWidget> window;
  QWidget* client = nullptr;
  QMenuBar* menuBar = nullptr;
  QWidget* outline = nullptr;
  DragTracker drag;
  std::vector<QEventLoop*> modalLoops;
  QPointer<QWidget> announcer;          // made at the first announcement
  std::unique_ptr<QObject> focusWatch;  // hears the focus move while the form is loaded
  // What a closed window left over this one that the window system has not yet had it repaint,
  // in the window's own pixels, and what waits for that (runtime/repaint.cpp).
  QRegion unpainted;
  RepaintWatch* repaintWatch = nullptr;
};

// Metrics of the classic desktop the layouts were drawn for; outer sizes in twips become the
// client area by these, whatever the real window manager then draws around it.
struct FrameMetrics {
  int frame;  // each side
  int caption;
  int menuBar;  // 0 without menus
};
FrameMetrics MetricsOf(const FormImpl& form);

class FormAccess {
 public:
  static FormImpl& Impl(const Form& f) { return *f.impl_; }
  static void Register(Form& f, Control* c) { f.impl_->controls.push_back(c); }
  static void Register(Form& f, Menu* m) { f.impl_->menus.push_back(m); }
  static void Register(Form& f, Timer* t) { f.impl_->timers.push_back(t); }
  static void Register(Form& f, Line* l) { f.impl_->lines.push_back(l); }
  static ControlImpl* State(const Control& c) { return c.impl_.get(); }
  static void CreateState(Control& c, QWidget* parentWidget);
  static void DropState(Control& c) { c.impl_.reset(); }
  static Control* Container(const Control& c) { return c.container_; }
  static Control::Kind KindOf(const Control& c) { return c.kind_; }
  static void CreateState(Menu& m, QMenuBar* bar);
  static void DropState(Menu& m) { m.impl_.reset(); }
  static void CreateState(Timer& t);
  static void DropState(Timer& t);
  static void FireTimer(Timer& t);
  static TimerImpl* State(const Timer& t) { return t.impl_.get(); }
  static MenuImpl* State(const Menu& m) { return m.impl_.get(); }
  static void RunDesign(Form& f) { f.Design(); }
  static void RunFormLoad(Form& f) { f.Form_Load(); }
};

inline ControlImpl& StateOf(const Control& c) { return *FormAccess::State(c); }

// Touching anything of an unloaded form loads it first (runtime/forms.cpp); every property of
// a form, control, menu or timer reaches its state through here.
FormImpl& Touch(const Form& form);

// The widgets that draw a picture box and a label (runtime/painting.cpp).
QWidget* NewPictureWidget(Control& c, QWidget* parent);
QWidget* NewLabelWidget(Control& c, QWidget* parent);
// A blank persistent drawing for a picture box: its background colour, then its picture.
QImage BlankImage(const ControlImpl& s, double dpr);
// Keeps the persistent drawing as large as the inner area, its content anchored top-left.
void FitImage(ControlImpl& s);
// One of the program's own files, read by the format its name gives: asking Qt to tell the format
// from the content opens every image plugin, and the libraries behind them, to ask each.
QImage ReadOwnImage(const QString& path);

// Whether Tab stops at the control, from its TabStop, its group and whether it lies in sight
// within the window; and the control that got the focus becoming its group's stop.
void ApplyTabStop(Control& c);
void FocusedInGroup(Control& c);
// A control placed outside its window's client area, where no one can see it.
bool OutOfSight(const QWidget* w);

// Applies a control's geometry, and that of bottom-aligned boxes after a window resize.
void PlaceWidget(Control& c);
void PlaceAligned(Form& form);
// Takes Left and Top from where the window really is, once the player or the window manager
// has moved it.
void FollowWindowPosition(Form& form);

// The drag of a control whose DragMode is automatic: followed through press, moves and release.
QWidget* NewDragOutline(QWidget* client);
QObject* NewDragFilter(Control& c, QObject* owner);
void DragBegin(Form& form, Control& source, QPointF globalPos);
void DragMove(Form& form, QPointF globalPos);
void DragRelease(Form& form, QPointF globalPos);
void DragCancel(Form& form);
// Ends, without a drop, the drag of this control or of one inside it.
void EndDragFrom(Control& c);

// Shows the top-level window: positions it first, then focuses the first control in tab order.
void ShowWindow(Form& form);
void SetModalLoop(Form& form, QEventLoop* loop);
// A window of the program is closing over the forms' windows: what it covers of them has to be
// exposed and repainted before work waiting in AfterRepaint goes on. The watch goes with the
// form's load: dropped at the unload, which may come from inside the work, or now.
void NoteCovering(const QWidget* closing);
// What of the form's window, in its own pixels, waits to be exposed.
void Cover(Form& form, const QRegion& region);
void DropRepaintWatch(FormImpl& form, bool now = false);
// Gives the focus to the form's default button, if it can take it.
void FocusDefaultButton(Form& form);

// What screen readers see of the runtime's own widgets (runtime/accessibility.cpp).
bool IsLabelWidget(const QObject* o);
bool IsPictureWidget(const QObject* o);
bool IsFormWindow(const QObject* o);
bool IsClientWidget(const QObject* o);
Control* ControlOfWidget(QWidget* w);
void InstallAccessibility();
// What screen readers see of an item of a form's menus, or of a menu's title in its bar; null
// for any other object (runtime/menus.cpp).
QAccessibleInterface* NewMenuItemAccessible(QObject* o);
// A label's caption changed: what it is read as changed with it.
void AccessibleCaptionChanged(Control& label);

// The form a top-level window belongs to, while it is loaded.
Form* FormOfWindow(const QWidget* window);
// Hands the keys of every window with KeyPreview on to its KeyDown first (runtime/keys.cpp).
void InstallKeyPreview();
// The application object, whose keys a screen reader hears first (runtime/reader_keys.cpp).
QApplication* NewApplication(int& argc, char** argv);
// Makes the window the window system focuses active again when a popup left none active.
void InstallActivationKeeper();

// The keyboard's focus shown (runtime/focus.cpp): the focused control is marked while the
// keyboard is what the player used last, and never after a press of the pointer.
void InstallFocusMarks();
bool FocusMarked(const QWidget* w);
void SetKeyboardInUse(bool on);
// The mark inside the rectangle: four rings, white, black, black, white.
void DrawFocusMark(QPainter& p, const QRect& inside);
// The widgets of a command button and a check box (runtime/painting.cpp).
QWidget* NewCommandButtonWidget(Control& c, QWidget* parent);
QWidget* NewCheckBoxWidget(Control& c, QWidget* parent);

// The languages the environment asks for, best first, each as "ll_CC" then "ll"; none for the
// C locale (runtime/translation.cpp).
std::vector<std::string> WantedLanguages(const std::function<std::string(const char*)>& env);
// The first of those the program has a translation into, by the file each would be in; empty
// for English, which a player may also ask for.
std::string ChooseLanguage(const std::function<std::string(const char*)>& env,
                           const std::function<std::string(const std::string&)>& file);
// Translates into the language from here on, or into none for the empty text; false when the
// program has no translation into it.
bool SetLanguage(const std::string& language);
// Gives the application the chosen translations, the program's and Qt's own.
void InstallTranslations(QCoreApplication& app);
// The language chosen, empty for the program's own English.
std::string Language();
// What the command line named after the options (runtime/app.cpp).
void SetCommand(std::string file);

// Called once the last loaded window has been unloaded: ends the program.
void SetLastUnloadHandler(std::function<void()> handler);

}  // namespace rt::detail
