// Drag tracking: press, moves and release followed by the runtime itself, hit-testing in
// stacking order, the outline, and DragOver and DragDrop.
#include "runtime/forms.h"

#include <QMouseEvent>
#include <QPainter>

#include "runtime/internal/detail.h"

namespace rt::detail {

// The outline that follows the pointer while a control is dragged; the control stays put.
class DragOutline final : public QWidget {
 public:
  explicit DragOutline(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(QColor(64, 64, 64), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

namespace {

// Starts an automatic drag on a press and follows it while the press lasts.
class DragFilter final : public QObject {
 public:
  DragFilter(Control& c, QObject* parent) : QObject(parent), control_(c) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    Form& form = control_.Parent();
    auto& drag = FormAccess::Impl(form).drag;
    switch (e->type()) {
      // Qt reports the second press of a quick pair as a double click instead of a press.
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton || StateOf(control_).dragMode != vbAutomatic)
          return false;
        DragBegin(form, control_, me->globalPosition());
        return true;
      }
      case QEvent::MouseMove:
        if (drag.source != &control_) return false;
        DragMove(form, static_cast<QMouseEvent*>(e)->globalPosition());
        return true;
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (drag.source != &control_ || me->button() != Qt::LeftButton) return false;
        DragRelease(form, me->globalPosition());
        return true;
      }
      default: return false;
    }
  }

 private:
  Control& control_;
};

// A point of the screen in twips of a control or of the client area.
QPoint TwipsIn(const QWidget* w, QPointF global) {
  const QPointF p = w->mapFromGlobal(global);
  return {static_cast<int>(p.x()) * TwipsPerPixel, static_cast<int>(p.y()) * TwipsPerPixel};
}

void RaiseDragOver(Form& form, Control* target, bool overForm, Control& source, QPointF global,
                   DragOverState state) {
  if (target && target->DragOver) {
    const QPoint t = TwipsIn(StateOf(*target).widget, global);
    target->DragOver(source, t.x(), t.y(), state);
  } else if (!target && overForm && form.DragOver) {
    const QPoint t = TwipsIn(FormAccess::Impl(form).client, global);
    form.DragOver(source, t.x(), t.y(), state);
  }
}

// The control under a point of the screen, by stacking order; labels lie below every other
// control because they stay lowered. Outside the client area there is nothing.
void HitTest(Form& form, QPointF global, Control*& control, bool& overForm) {
  auto& f = FormAccess::Impl(form);
  const QPoint p = f.client->mapFromGlobal(global).toPoint();
  control = nullptr;
  overForm = false;
  if (!f.client->rect().contains(p)) return;
  control = ControlOfWidget(f.client->childAt(p));
  overForm = control == nullptr;
}

}  // namespace

QWidget* NewDragOutline(QWidget* client) { return new DragOutline(client); }
QObject* NewDragFilter(Control& c, QObject* owner) { return new DragFilter(c, owner); }

void DragBegin(Form& form, Control& source, QPointF global) {
  auto& f = FormAccess::Impl(form);
  auto& d = f.drag;
  d = DragTracker{};
  d.source = &source;
  d.active = true;
  QWidget* w = StateOf(source).widget;
  d.grabOffset = w->mapFromGlobal(global);
  f.outline->setGeometry(QRect(f.client->mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->size()));
  f.outline->raise();
  f.outline->show();
  DragMove(form, global);
}

void DragMove(Form& form, QPointF global) {
  auto& f = FormAccess::Impl(form);
  auto& d = f.drag;
  if (!d.active) return;
  f.outline->move((f.client->mapFromGlobal(global) - d.grabOffset).toPoint());
  Control* target;
  bool overForm;
  HitTest(form, global, target, overForm);
  Control& source = *d.source;
  if (target == d.overControl && overForm == d.overForm) {
    RaiseDragOver(form, target, overForm, source, global, vbOver);
    return;
  }
  Control* oldTarget = d.overControl;
  const bool oldForm = d.overForm;
  d.overControl = target;
  d.overForm = overForm;
  RaiseDragOver(form, oldTarget, oldForm, source, global, vbLeave);
  if (d.active) RaiseDragOver(form, target, overForm, source, global, vbEnter);
}

void DragRelease(Form& form, QPointF global) {
  auto& f = FormAccess::Impl(form);
  // The release point counts as a last move, so a pointer that jumps straight onto a target
  // is judged like one that slid there.
  DragMove(form, global);
  auto& d = f.drag;
  const bool drop = d.active;
  Control* source = d.source;
  Control* target = d.overControl;
  const bool overForm = d.overForm;
  DragCancel(form);
  if (!drop) return;
  if (target && target->DragDrop) {
    const QPoint t = TwipsIn(StateOf(*target).widget, global);
    target->DragDrop(*source, t.x(), t.y());
  } else if (!target && overForm && form.DragDrop) {
    const QPoint t = TwipsIn(f.client, global);
    form.DragDrop(*source, t.x(), t.y());
  }
}

void EndDragFrom(Control& c) {
  auto& d = FormAccess::Impl(c.Parent()).drag;
  for (Control* k = d.source; k; k = FormAccess::Container(*k))
    if (k == &c) return DragCancel(c.Parent());
}

void DragCancel(Form& form) {
  auto& f = FormAccess::Impl(form);
  f.drag.active = false;
  f.drag.source = nullptr;
  f.drag.overControl = nullptr;
  f.drag.overForm = false;
  if (f.outline) f.outline->hide();
}

}  // namespace rt::detail

namespace rt {

using detail::FormAccess;

DragModeValue Control::DragMode() const { return impl().dragMode; }
void Control::SetDragMode(DragModeValue mode) {
  impl().dragMode = mode;
  // Drops happen only while the drag mode is automatic.
  if (mode != vbAutomatic) detail::EndDragFrom(*this);
}
void Control::Drag(DragAction action) {
  auto& d = FormAccess::Impl(form_).drag;
  if (action == vbCancel && d.source == this) detail::DragCancel(form_);
}

bool Form::Dragging() const { return impl().drag.active; }

}  // namespace rt
