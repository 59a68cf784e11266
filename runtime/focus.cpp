// The keyboard's focus made visible: a mark on the focused control while the keyboard is what
// the player last used, so that play by mouse looks as it always did.
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "runtime/internal/detail.h"

namespace rt::detail {

namespace {

bool keyboardInUse = false;

// Watches every input event before its window does: a key makes the keyboard the player's,
// a press of the pointer the mouse. The focused control shows or drops its mark at once.
class InputWatcher final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    bool keyboard = keyboardInUse;
    switch (e->type()) {
      case QEvent::KeyPress: keyboard = true; break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin: keyboard = false; break;
      default: return false;
    }
    SetKeyboardInUse(keyboard);
    return false;
  }
};

}  // namespace

void SetKeyboardInUse(bool on) {
  if (keyboardInUse == on) return;
  keyboardInUse = on;
  if (QWidget* focused = QApplication::focusWidget()) {
    focused->update();
    if (focused->parentWidget()) focused->parentWidget()->update(focused->geometry());
  }
}

void InstallFocusMarks() {
  static QPointer<InputWatcher> watcher;  // dies with the application
  if (watcher || !qApp) return;
  watcher = new InputWatcher(qApp);
  qApp->installEventFilter(watcher);
  // The controls around the one that takes or loses the focus repaint too: one may cover it.
  QObject::connect(qApp, &QApplication::focusChanged, watcher, [](QWidget* old, QWidget* now) {
    for (QWidget* w : {old, now})
      if (w && w->parentWidget() && keyboardInUse) w->parentWidget()->update(w->geometry());
  });
}

bool FocusMarked(const QWidget* w) {
  if (!keyboardInUse) return false;
  if (w->hasFocus()) return true;
  // A picture box under another cannot be seen: the one over it wears its mark, as a place
  // under a tile reads as the tile.
  const QWidget* focused = QApplication::focusWidget();
  if (!focused || !IsPictureWidget(w) || !IsPictureWidget(focused) ||
      focused->parentWidget() != w->parentWidget() || !w->geometry().contains(focused->geometry()))
    return false;
  const QObjectList& siblings = w->parentWidget()->children();
  return siblings.indexOf(const_cast<QWidget*>(w)) >
         siblings.indexOf(const_cast<QWidget*>(focused));
}

void DrawFocusMark(QPainter& p, const QRect& inside) {
  // Black between two white lines: whatever lies around it, light or dark, picture or colour,
  // one of the three stands out from it by far more than 3:1.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  const QRect rings[] = {inside, inside.adjusted(1, 1, -1, -1), inside.adjusted(2, 2, -2, -2),
                         inside.adjusted(3, 3, -3, -3)};
  const QColor colours[] = {Qt::white, Qt::black, Qt::black, Qt::white};
  for (int i = 0; i < 4; ++i) {
    const QRect& r = rings[i];
    if (r.width() < 1 || r.height() < 1) break;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), colours[i]);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colours[i]);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), colours[i]);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), colours[i]);
  }
  p.restore();
}

}  // namespace rt::detail
