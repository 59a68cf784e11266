// The keyboard seen by the window before its controls: KeyPreview and KeyDown.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "runtime/forms.h"
#include "runtime/internal/detail.h"

namespace rt::detail {

namespace {

// The classic run time's code for a Qt key, or 0 for a key it has no code for.
int KeyCodeOf(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return key;  // the same letters and digits
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

int ShiftOf(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? vbShiftMask : 0) | (m & Qt::ControlModifier ? vbCtrlMask : 0) |
         (m & Qt::AltModifier ? vbAltMask : 0);
}

bool IsControlWidget(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (w->property("rtControl").isValid()) return true;
  return false;
}

// Watches the top-level windows themselves: Qt hands a key to the window first, once, and only
// then to the widget with the focus; a window a modal one blocks gets no keys at all.
class KeyPreviewFilter final : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !o->isWindowType()) return false;
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowHandle() == o) window = w;
    Form* form = window ? FormOfWindow(window) : nullptr;
    if (!form || !form->KeyPreview() || !form->KeyDown) return false;
    // An open menu takes every key, the arrows first, though the window's own focus stays put.
    if (QApplication::activePopupWidget()) return false;
    // The menu bar, when it has the keyboard, is not one of the window's controls.
    if (QWidget* focus = window->focusWidget(); focus && !IsControlWidget(focus)) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    int code = KeyCodeOf(ke->key());
    if (code == 0) return false;
    form->KeyDown(code, ShiftOf(ke->modifiers()));
    if (code != 0) return false;
    ke->accept();
    return true;
  }
};

}  // namespace

void InstallKeyPreview() {
  static QPointer<KeyPreviewFilter> filter;  // dies with the application
  if (filter || !qApp) return;
  filter = new KeyPreviewFilter;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace rt::detail

namespace rt {

bool Form::KeyPreview() const { return impl().keyPreview; }
void Form::SetKeyPreview(bool on) { impl().keyPreview = on; }

}  // namespace rt
