// Work that waits until a window shows what it draws: what a closed dialog left over it has been
// taken down by the window system and painted over by the window.
#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

#include "runtime/internal/detail.h"

namespace rt::detail {

namespace {

// A window system that never reports the exposure (a compositor not seen as one, a window
// manager that keeps the frame) must not hold the work back for good.
constexpr int RepaintPatienceMs = 2000;

// True when the X screen's windows are drawn by a compositing manager: it keeps every window's
// own image, so nothing of a closed window stays over another.
bool Composited(QWindow* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !window || !window->screen()) return true;
  xcb_connection_t* c = x11->connection();
  const int screen = QGuiApplication::screens().indexOf(window->screen());
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen < 0 ? 0 : screen);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
  if (!atom) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
  const bool composited = owner && owner->owner != XCB_NONE;
  free(owner);
  free(atom);
  return composited;
}

}  // namespace

// Follows the exposures of one form's window until what was covered has come back.
class RepaintWatch final : public QObject {
 public:
  explicit RepaintWatch(Form& form) : form_(&form) {
    patience_.setSingleShot(true);
    connect(&patience_, &QTimer::timeout, this, [this] { Painted(); });
  }

  void Cover(const QRegion& region) {
    auto& f = FormAccess::Impl(*form_);
    if (QWindow* w = f.window ? f.window->windowHandle() : nullptr; w != watched_) {
      if (watched_) watched_->removeEventFilter(this);
      watched_ = w;
      if (w) w->installEventFilter(this);
    }
    f.unpainted += region;
    patience_.start(RepaintPatienceMs);
  }

  void Then(std::function<void()> next) { waiting_.push_back(std::move(next)); }

  // The form unloads, maybe from inside the work that waited: nothing more runs, and the watch
  // goes once the event loop is back.
  void Drop() {
    form_ = nullptr;
    patience_.stop();
    if (watched_) watched_->removeEventFilter(this);
    waiting_.clear();
    deleteLater();
  }

 protected:
  // The window system's exposure comes as a paint event with its region, then, as the window
  // takes no paint events of its own, as an expose, on which the window puts its image back.
  // A window exposed from nothing is put back whole.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != watched_ || !form_) return false;
    auto& f = FormAccess::Impl(*form_);
    if (e->type() == QEvent::Paint) {
      // A pixel of tolerance: at a fractional scale the regions round apart.
      for (QRect r : static_cast<QPaintEvent*>(e)->region())
        f.unpainted -= r.adjusted(-1, -1, 1, 1);
      painted_ = true;
    } else if (e->type() == QEvent::Expose) {
      if (!painted_ && watched_->isExposed()) f.unpainted = QRegion();
      painted_ = false;
      // The window draws the part after this filter: go on once it has.
      if (f.unpainted.isEmpty() && !scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] { Painted(); });
      }
    }
    return false;
  }

 private:
  void Painted() {
    if (!form_) return;
    patience_.stop();
    scheduled_ = false;
    FormAccess::Impl(*form_).unpainted = QRegion();
    // What the window drew reaches the screen before the work holds the program.
    QGuiApplication::sync();
    std::vector<std::function<void()>> waiting = std::exchange(waiting_, {});
    for (auto& next : waiting) {
      if (!form_) return;
      next();
    }
  }

  Form* form_;
  QPointer<QWindow> watched_;
  QTimer patience_;
  bool painted_ = false, scheduled_ = false;
  std::vector<std::function<void()>> waiting_;
};

void NoteCovering(const QWidget* closing) {
  // The desktop's own dialog is another window, whose place the widget does not know.
  if (!closing || closing->testAttribute(Qt::WA_DontShowOnScreen) ||
      QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  const QRect over = closing->frameGeometry();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    Form* form = FormOfWindow(w);
    if (!form || w == closing || !w->isVisible() || !w->windowHandle()) continue;
    const QRect covered = over.intersected(w->geometry()).translated(-w->geometry().topLeft());
    if (!covered.isEmpty() && !Composited(w->windowHandle())) Cover(*form, covered);
  }
}

void Cover(Form& form, const QRegion& region) {
  auto& f = FormAccess::Impl(form);
  if (!f.loaded) return;
  if (!f.repaintWatch) f.repaintWatch = new RepaintWatch(form);
  f.repaintWatch->Cover(region);
}

void DropRepaintWatch(FormImpl& f, bool now) {
  if (f.repaintWatch) f.repaintWatch->Drop();
  if (now) delete f.repaintWatch;
  f.repaintWatch = nullptr;
  f.unpainted = QRegion();
}

}  // namespace rt::detail

namespace rt {

void Form::AfterRepaint(std::function<void()> next) {
  auto& f = detail::Touch(*this);
  if (f.unpainted.isEmpty() || !f.repaintWatch) {
    next();
    return;
  }
  f.repaintWatch->Then(std::move(next));
}

void Form::Refresh() {
  auto& f = detail::FormAccess::Impl(*this);
  QWidget* window = f.window;
  if (!f.loaded || !window || !window->isVisible()) return;
  // What update() marked is drawn on this update request; the one already posted finds
  // nothing left to do.
  QEvent now(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window, &now);
  if (QGuiApplication::platformName() == QLatin1String("xcb")) QGuiApplication::sync();
}

}  // namespace rt
