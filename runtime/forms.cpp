// Forms and controls over Qt Widgets: load and unload cycle, twips at the edge, run-time rules.
#include "runtime/forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <new>

#include "runtime/detail.h"
#include "runtime/host.h"
#include "runtime/testing.h"

namespace rt::detail {

namespace {

int loadedForms = 0;
std::function<void()> lastUnloadHandler;

ControlImpl& StateOf(const Control& c) { return *FormAccess::State(c); }

}  // namespace

class FormWindow final : public QWidget {
 public:
  FormWindow(Form& form, Qt::WindowFlags flags) : QWidget(nullptr, flags), form_(&form) {}
  // An unloaded form's window lives on until Qt deletes it, and may outlive the form.
  void Detach() { form_ = nullptr; }
  Form* Owner() const { return form_; }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (form_) form_->Unload();
  }
  bool event(QEvent* e) override {
    // A modal window takes the pointer from this one: the release of a drag under way will
    // never come here, so the drag ends now, without a drop.
    if (form_ && e->type() == QEvent::WindowBlocked) DragCancel(*form_);
    return QWidget::event(e);
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    if (form_) FollowWindowPosition(*form_);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Enter presses the focused button, else the default one; Esc the cancel button.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool esc = e->key() == Qt::Key_Escape;
    if (!form_ || (!enter && !esc)) return QWidget::keyPressEvent(e);
    auto& f = FormAccess::Impl(*form_);
    if (enter) {
      if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
        focused->click();
        return;
      }
    }
    for (Control* c : f.controls) {
      if (FormAccess::KindOf(*c) != Control::Kind::CommandButton) continue;
      const ControlImpl& s = StateOf(*c);
      if ((enter ? s.isDefault : s.isCancel) && s.visible && s.enabled) {
        static_cast<QPushButton*>(s.widget)->click();
        return;
      }
    }
    QWidget::keyPressEvent(e);
  }

 private:
  Form* form_;
};

class ClientWidget final : public QWidget {
 public:
  ClientWidget(Form& form, QWidget* parent) : QWidget(parent), form_(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    auto& f = FormAccess::Impl(form_);
    QPainter p(this);
    p.fillRect(rect(), ToQColor(f.back));
    for (const Line* l : f.lines) {
      if (!l->Visible) continue;
      QPen pen(ToQColor(l->BorderColor), l->BorderWidth);
      pen.setCapStyle(Qt::FlatCap);
      p.setPen(pen);
      const double half = l->BorderWidth % 2 ? 0.5 : 0.0;
      p.drawLine(QPointF(Pixels(l->X1) + half, Pixels(l->Y1) + half),
                 QPointF(Pixels(l->X2) + half, Pixels(l->Y2) + half));
    }
  }

 private:
  Form& form_;
};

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

QIcon IconOf(const std::vector<std::string>& files) {
  QIcon icon;
  for (const std::string& f : files) icon.addFile(QString::fromStdString(f));
  return icon;
}

void DrawBorder(QPainter& p, const QRect& r) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

class PictureWidget final : public QWidget {
 public:
  PictureWidget(Control& c, QWidget* parent) : QWidget(parent), control_(c) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ControlImpl* s = FormAccess::State(control_);
    if (!s) return;
    QPainter p(this);
    const int b = s->borderStyle == vbFixedSingle ? 1 : 0;
    p.fillRect(rect(), ToQColor(s->back));
    if (!s->image.isNull()) p.drawImage(QPoint(b, b), s->image);
    if (b) DrawBorder(p, rect());
  }

 private:
  Control& control_;
};

class LabelWidget final : public QWidget {
 public:
  LabelWidget(Control& c, QWidget* parent) : QWidget(parent), control_(c) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ControlImpl* s = FormAccess::State(control_);
    if (!s) return;
    QPainter p(this);
    if (s->backStyle == 1) p.fillRect(rect(), ToQColor(s->back));
    const int b = s->borderStyle == vbFixedSingle ? 1 : 0;
    if (b) DrawBorder(p, rect());
    const Qt::Alignment h = s->alignment == vbRightJustify ? Qt::AlignRight
                            : s->alignment == vbCenter     ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    p.setFont(ToQFont(s->font));
    p.setPen(ToQColor(s->fore));
    p.drawText(rect().adjusted(b, b, -b, -b), h | Qt::AlignTop | Qt::TextWordWrap,
               WithoutAccessKey(s->caption));
  }

 private:
  Control& control_;
};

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
      default:
        return false;
    }
  }

 private:
  Control& control_;
};

QImage BlankImage(const ControlImpl& s, double dpr) {
  const int b = s.borderStyle == vbFixedSingle ? 1 : 0;
  const int w = std::max(0, Pixels(s.width) - 2 * b), h = std::max(0, Pixels(s.height) - 2 * b);
  QImage img(QSize(w, h) * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(ToQColor(s.back));
  if (const QImage* pic = PictureAccess::Image(s.picture)) {
    QPainter p(&img);
    p.drawImage(QPointF(0, 0), *pic);
  }
  return img;
}

// Keeps the persistent drawing as large as the inner area, its content anchored top-left.
void FitImage(ControlImpl& s) {
  const double dpr = s.widget ? s.widget->devicePixelRatioF() : 1.0;
  const int b = s.borderStyle == vbFixedSingle ? 1 : 0;
  const QSize inner(std::max(0, Pixels(s.width) - 2 * b), std::max(0, Pixels(s.height) - 2 * b));
  if (!s.image.isNull() && s.image.size() == inner * dpr && s.image.devicePixelRatio() == dpr)
    return;  // a move, not a resize
  QImage fresh = BlankImage(s, dpr);
  if (!s.image.isNull() && !fresh.isNull()) {
    QPainter p(&fresh);
    p.drawImage(QPointF(0, 0), s.image);
  }
  s.image = fresh;
}

// A point of the screen in twips of a control or of the client area.
QPoint TwipsIn(const QWidget* w, QPointF global) {
  const QPointF p = w->mapFromGlobal(global);
  return {static_cast<int>(p.x()) * TwipsPerPixel, static_cast<int>(p.y()) * TwipsPerPixel};
}

void RaiseDragOver(Form& form, Control* target, bool overForm, Control& source, QPointF global,
                   int state) {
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

QColor ToQColor(Color color) {
  if (color & 0x80000000u) {
    switch (color & 0xFF) {
      case 5: return QColor(255, 255, 255);   // window background
      case 8: return QColor(0, 0, 0);         // window text
      case 15: return QColor(240, 240, 240);  // button face
      default: return QColor(192, 192, 192);
    }
  }
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QFont ToQFont(const rt::Font& font) {
  QFont f;
  // The classic faces are not on Linux: fall back to sans faces of similar metrics.
  f.setFamilies({QString::fromStdString(font.Name), "Liberation Sans", "DejaVu Sans"});
  f.setStyleHint(QFont::SansSerif);
  // Points at 96 dots per inch, the resolution the layouts were drawn at. The stand-in faces
  // run about a tenth wider than the classic sans face, whose captions fill their controls.
  const double scale = QFontInfo(f).family() == QString::fromStdString(font.Name) ? 1.0 : 0.9;
  f.setPixelSize(static_cast<int>(RoundHalfEven(font.Size * 96.0 / 72.0 * scale)));
  f.setBold(font.Bold);
  return f;
}

QString WithoutAccessKey(const std::string& caption) {
  QString out;
  const QString in = QString::fromStdString(caption);
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '&') {
      out += in[i];
    } else if (i + 1 < in.size() && in[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

FrameMetrics MetricsOf(const FormImpl& f) {
  const int menu = f.menus.empty() ? 0 : 20;
  if (f.borderStyle == vbFormFixedToolWindow) return {3, 16, menu};
  return {3, 18, menu};
}

void PlaceWidget(Control& c) {
  ControlImpl& s = StateOf(c);
  if (!s.widget) return;
  if (s.align == vbAlignBottom) {
    auto& f = FormAccess::Impl(c.Parent());
    const int cw = f.client->width(), ch = f.client->height();
    const int h = Pixels(s.height);
    s.left = 0;
    s.width = cw * TwipsPerPixel;
    s.top = ch * TwipsPerPixel - s.height;
    s.widget->setGeometry(0, ch - h, cw, h);
  } else {
    s.widget->setGeometry(Pixels(s.left), Pixels(s.top), Pixels(s.width), Pixels(s.height));
  }
  if (FormAccess::KindOf(c) == Control::Kind::PictureBox) FitImage(s);
}

void PlaceAligned(Form& form) {
  for (Control* c : FormAccess::Impl(form).controls)
    if (StateOf(*c).align != vbAlignNone) PlaceWidget(*c);
}

void FollowWindowPosition(Form& form) {
  auto& f = FormAccess::Impl(form);
  if (!f.window || !f.positioned) return;
  const FrameMetrics m = MetricsOf(f);
  const QPoint at = f.window->geometry().topLeft();
  // Where the twips put it: keep them as set, which may lie between two pixels.
  if (at == QPoint(Pixels(f.left) + m.frame, Pixels(f.top) + m.frame + m.caption)) return;
  f.left = (at.x() - m.frame) * TwipsPerPixel;
  f.top = (at.y() - m.frame - m.caption) * TwipsPerPixel;
}

namespace {

// Sizes the window; only a first showing or new Left or Top moves it, so a window the player
// or the window manager moved keeps its top-left corner when it grows or shrinks.
void ApplyWindowGeometry(Form& form, bool place) {
  auto& f = FormAccess::Impl(form);
  if (!f.window) return;
  const FrameMetrics m = MetricsOf(f);
  const int cw = std::max(1, Pixels(f.width) - 2 * m.frame);
  const int ch = std::max(1, Pixels(f.height) - 2 * m.frame - m.caption - m.menuBar);
  const int bar = f.menuBar ? f.menuBar->sizeHint().height() : 0;
  if (f.menuBar) f.menuBar->setGeometry(0, 0, cw, bar);
  f.client->setGeometry(0, bar, cw, ch);
  f.window->setFixedSize(cw, ch + bar);
  // The client area goes where the classic frame would have put it; the real window manager
  // draws its own frame around that.
  if (f.positioned && place)
    f.window->setGeometry(Pixels(f.left) + m.frame, Pixels(f.top) + m.frame + m.caption, cw,
                          ch + bar);
  PlaceAligned(form);
}

}  // namespace

void ShowWindow(Form& form) {
  auto& f = FormAccess::Impl(form);
  if (!f.positioned) {
    if (f.startUpPosition == vbStartUpScreen) {
      const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
      f.left = (screen.x() + (screen.width() - Pixels(f.width)) / 2) * TwipsPerPixel;
      f.top = (screen.y() + (screen.height() - Pixels(f.height)) / 2) * TwipsPerPixel;
    }
    f.positioned = true;
    ApplyWindowGeometry(form, true);
  }
  const bool wasVisible = f.window->isVisible();
  f.window->show();
  f.window->raise();
  f.window->activateWindow();
  if (wasVisible) return;
  std::vector<Control*> order = f.tabOrder;
  for (Control* c : f.controls)
    if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
  for (Control* c : order) {
    QWidget* w = StateOf(*c).widget;
    if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(f.window) && w->isEnabled()) {
      w->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
}

void FocusDefaultButton(Form& form) {
  auto& f = FormAccess::Impl(form);
  for (Control* c : f.controls) {
    if (FormAccess::KindOf(*c) != Control::Kind::CommandButton) continue;
    QWidget* w = StateOf(*c).widget;
    if (StateOf(*c).isDefault && w->isVisibleTo(f.window) && w->isEnabled()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void SetModalLoop(Form& form, QEventLoop* loop) {
  auto& loops = FormAccess::Impl(form).modalLoops;
  if (loop) loops.push_back(loop);
  else if (!loops.empty()) loops.pop_back();
}

Control* ControlOfWidget(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property("rtControl");
    if (v.isValid()) return reinterpret_cast<Control*>(v.value<quintptr>());
  }
  return nullptr;
}

bool IsLabelWidget(const QObject* o) { return dynamic_cast<const LabelWidget*>(o); }
bool IsPictureWidget(const QObject* o) { return dynamic_cast<const PictureWidget*>(o); }

Form* FormOfWindow(const QWidget* window) {
  const auto* w = dynamic_cast<const FormWindow*>(window);
  return w ? w->Owner() : nullptr;
}

void SetLastUnloadHandler(std::function<void()> handler) { lastUnloadHandler = std::move(handler); }

void FormAccess::CreateState(Control& c, QWidget* parent) {
  c.impl_ = std::make_unique<ControlImpl>();
  ControlImpl& s = *c.impl_;
  QWidget* w = nullptr;
  switch (c.kind_) {
    case Control::Kind::PictureBox:
      w = new PictureWidget(c, parent);
      w->setFocusPolicy(Qt::StrongFocus);
      s.back = vbButtonFace;
      break;
    case Control::Kind::Label:
      w = new LabelWidget(c, parent);
      s.back = vbButtonFace;
      s.borderStyle = vbBSNone;
      break;
    case Control::Kind::CommandButton: {
      auto* b = new QPushButton(parent);
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, &s.guard, [&c] {
        if (c.Click) c.Click();
      });
      w = b;
      break;
    }
    case Control::Kind::CheckBox: {
      auto* b = new QCheckBox(parent);
      b->setAutoFillBackground(true);
      // toggled fires for every real change, by the user or by code, and never for a
      // value set again: exactly when the run time raises Click.
      QObject::connect(b, &QCheckBox::toggled, &s.guard, [&c](bool on) {
        StateOf(c).value = on ? 1 : 0;
        if (c.Click && !FormAccess::Impl(c.Parent()).designing) c.Click();
      });
      w = b;
      break;
    }
  }
  w->setProperty("rtControl", QVariant::fromValue(reinterpret_cast<quintptr>(&c)));
  w->installEventFilter(new DragFilter(c, &s.guard));
  w->setFont(ToQFont(s.font));
  s.widget = w;
  if (c.kind_ == Control::Kind::Label) w->lower();
  w->show();
}

void FormAccess::CreateState(Menu& m, QMenuBar* bar) {
  m.impl_ = std::make_unique<MenuImpl>();
  MenuImpl& s = *m.impl_;
  if (!m.parent_) {
    s.menu = bar->addMenu(QString());
    s.action = s.menu->menuAction();
    return;
  }
  MenuImpl& parent = *m.parent_->impl_;
  s.action = parent.menu->addAction(QString());
  QObject::connect(s.action, &QAction::triggered, &s.guard, [&m] {
    // Choosing an item never moves its check mark by itself; code sets it in Click.
    MenuImpl& st = *m.impl_;
    st.action->setChecked(st.checked);
    if (m.Click) m.Click();
  });
}

void FormAccess::CreateState(Timer& t) {
  t.impl_ = std::make_unique<TimerImpl>();
  QObject::connect(&t.impl_->qtimer, &QTimer::timeout, &t.impl_->qtimer,
                   [&t] { FormAccess::FireTimer(t); });
}

void FormAccess::DropState(Timer& t) {
  if (!t.impl_) return;
  UnscheduleManual(t);
  t.impl_.reset();
}

void FormAccess::FireTimer(Timer& t) {
  TimerImpl* s = t.impl_.get();
  if (!s || !s->enabled || s->inTick) return;
  s->inTick = true;
  if (t.Tick) t.Tick();
  // The tick may have unloaded the window and with it this timer.
  if (TimerImpl* after = t.impl_.get(); after == s) after->inTick = false;
}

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

using detail::ControlImpl;
using detail::FormAccess;
using detail::Pixels;

// ---- Form ----

Form::Form(std::string name) : name_(std::move(name)), impl_(std::make_unique<detail::FormImpl>()) {}

Form::~Form() {
  // The controls, members of the derived window, are gone by now and took their state with
  // them; only the Qt window is left.
  if (impl_->loaded) --detail::loadedForms;
  delete impl_->window.data();
}

bool Form::IsLoaded() const { return impl_->loaded; }

void Form::Load() {
  auto& f = *impl_;
  if (f.loaded) return;
  f.loaded = true;
  ++detail::loadedForms;
  f.caption.clear();
  f.back = vbButtonFace;
  f.borderStyle = vbFormFixedSingle;
  f.startUpPosition = vbStartUpManual;
  f.positioned = false;
  f.tabOrder.clear();
  f.keyPreview = false;
  detail::InstallKeyPreview();
  detail::InstallAccessibility();
  f.left = f.top = 0;
  f.width = 4800;
  f.height = 3600;
  // Design() decides the border, which decides the kind of window: create it after.
  auto* window = new detail::FormWindow(*this, Qt::Window);
  f.window = window;
  if (!f.menus.empty()) f.menuBar = new QMenuBar(window);
  f.client = new detail::ClientWidget(*this, window);
  for (Control* c : f.controls) {
    Control* container = FormAccess::Container(*c);
    FormAccess::CreateState(*c, container ? FormAccess::State(*container)->widget : f.client);
  }
  for (Menu* m : f.menus) FormAccess::CreateState(*m, f.menuBar);
  for (Timer* t : f.timers) FormAccess::CreateState(*t);
  f.outline = new detail::DragOutline(f.client);
  f.designing = true;
  FormAccess::RunDesign(*this);
  f.designing = false;

  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (f.borderStyle == vbFormFixedToolWindow) flags |= Qt::Tool;
  else flags |= Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
  window->setWindowFlags(flags);
  window->setWindowTitle(QString::fromStdString(f.caption));
  if (!f.iconFiles.empty()) window->setWindowIcon(detail::IconOf(f.iconFiles));
  for (Control* c : f.controls) detail::PlaceWidget(*c);
  detail::ApplyWindowGeometry(*this, true);
  FormAccess::RunFormLoad(*this);
}

void Form::Unload() {
  auto& f = *impl_;
  if (!f.loaded) return;
  detail::DragCancel(*this);
  f.loaded = false;
  for (Timer* t : f.timers) FormAccess::DropState(*t);
  for (Menu* m : f.menus) FormAccess::DropState(*m);
  for (Control* c : f.controls) FormAccess::DropState(*c);
  // Unloading may come from inside one of the window's own events: delete it afterwards.
  if (f.window) {
    static_cast<detail::FormWindow*>(f.window.data())->Detach();
    f.window->hide();
    f.window->deleteLater();
  }
  f.window = nullptr;
  f.client = nullptr;
  f.menuBar = nullptr;
  f.outline = nullptr;
  for (QEventLoop* loop : f.modalLoops) loop->quit();
  f.modalLoops.clear();
  if (--detail::loadedForms == 0 && detail::lastUnloadHandler) detail::lastUnloadHandler();
}

void Form::Show(int modal) {
  Load();
  if (modal == 1) {
    CurrentHost().RunModal(*this);
    return;
  }
  detail::ShowWindow(*this);
}

const std::string& Form::Caption() const { return impl_->caption; }
void Form::SetCaption(std::string caption) {
  Load();
  impl_->caption = std::move(caption);
  impl_->window->setWindowTitle(QString::fromStdString(impl_->caption));
}

int Form::Left() const { return impl_->left; }
int Form::Top() const { return impl_->top; }
int Form::Width() const { return impl_->width; }
int Form::Height() const { return impl_->height; }
void Form::SetLeft(int twips) {
  Load();
  impl_->left = twips;
  impl_->positioned = true;
  detail::ApplyWindowGeometry(*this, true);
}
void Form::SetTop(int twips) {
  Load();
  impl_->top = twips;
  impl_->positioned = true;
  detail::ApplyWindowGeometry(*this, true);
}
void Form::SetWidth(int twips) {
  Load();
  impl_->width = twips;
  detail::ApplyWindowGeometry(*this, false);
}
void Form::SetHeight(int twips) {
  Load();
  impl_->height = twips;
  detail::ApplyWindowGeometry(*this, false);
}
int Form::ScaleWidth() const {
  const_cast<Form*>(this)->Load();
  return impl_->client->width() * TwipsPerPixel;
}
int Form::ScaleHeight() const {
  const_cast<Form*>(this)->Load();
  return impl_->client->height() * TwipsPerPixel;
}

Color Form::BackColor() const { return impl_->back; }
void Form::SetBackColor(Color color) {
  Load();
  impl_->back = color;
  impl_->client->update();
}
int Form::BorderStyle() const { return impl_->borderStyle; }
void Form::SetBorderStyle(int style) { impl_->borderStyle = style; }
int Form::StartUpPosition() const { return impl_->startUpPosition; }
void Form::SetStartUpPosition(int position) { impl_->startUpPosition = position; }
void Form::SetIcon(const std::vector<std::string>& files) {
  impl_->iconFiles = files;
  if (impl_->window) impl_->window->setWindowIcon(detail::IconOf(files));
}

void Form::SetTabOrder(const std::vector<Control*>& order) {
  Load();
  impl_->tabOrder = order;
  for (size_t i = 0; i < order.size(); ++i) {
    FormAccess::State(*order[i])->tabIndex = static_cast<int>(i);
    if (i > 0)
      QWidget::setTabOrder(FormAccess::State(*order[i - 1])->widget,
                           FormAccess::State(*order[i])->widget);
  }
}

// ---- Control ----

Control::Control(Form& form, Kind kind, std::string name, int index, Control* container)
    : form_(form), kind_(kind), name_(std::move(name)), index_(index), container_(container) {
  FormAccess::Register(form, this);
}

Control::~Control() = default;

ControlImpl& Control::impl() const {
  if (!impl_) form_.Load();
  return *impl_;
}

int Control::Left() const { return impl().left; }
int Control::Top() const { return impl().top; }
int Control::Width() const { return impl().width; }
int Control::Height() const { return impl().height; }
// Placing a dragged control by code ends its drag: the place it was grabbed at is gone.
void Control::SetLeft(int twips) {
  impl().left = twips;
  detail::EndDragFrom(*this);
  detail::PlaceWidget(*this);
}
void Control::SetTop(int twips) {
  impl().top = twips;
  detail::EndDragFrom(*this);
  detail::PlaceWidget(*this);
}
void Control::SetWidth(int twips) {
  impl().width = twips;
  detail::EndDragFrom(*this);
  detail::PlaceWidget(*this);
}
void Control::SetHeight(int twips) {
  impl().height = twips;
  detail::EndDragFrom(*this);
  detail::PlaceWidget(*this);
}
void Control::Move(int left, int top) {
  impl().left = left;
  impl().top = top;
  detail::EndDragFrom(*this);
  detail::PlaceWidget(*this);
}

bool Control::Visible() const { return impl().visible; }
void Control::SetVisible(bool visible) {
  ControlImpl& s = impl();
  const QWidget* focused = s.widget->window()->focusWidget();
  const bool hadFocus =
      !visible && focused && (focused == s.widget || s.widget->isAncestorOf(focused));
  if (!visible) detail::EndDragFrom(*this);
  s.visible = visible;
  s.widget->setVisible(visible);
  if (kind_ == Kind::Label) s.widget->lower();
  // Qt would pass the focus on to the next control in tab order, whatever it does (Exit, say),
  // and Enter presses the focused button: the default button takes it instead.
  if (hadFocus) detail::FocusDefaultButton(form_);
}
bool Control::Enabled() const { return impl().enabled; }
void Control::SetEnabled(bool enabled) {
  impl().enabled = enabled;
  impl().widget->setEnabled(enabled);
}
const std::string& Control::Tag() const { return impl().tag; }
void Control::SetTag(std::string tag) { impl().tag = std::move(tag); }
int Control::TabIndex() const { return impl().tabIndex; }

Color Control::BackColor() const { return impl().back; }
void Control::SetBackColor(Color color) {
  ControlImpl& s = impl();
  s.back = color;
  if (kind_ == Kind::PictureBox) {
    // A new background colour clears the drawing, as Cls does.
    s.image = detail::BlankImage(s, s.widget->devicePixelRatioF());
    s.currentX = s.currentY = 0;
  } else if (kind_ == Kind::CheckBox || kind_ == Kind::CommandButton) {
    QPalette pal = s.widget->palette();
    pal.setColor(QPalette::Window, detail::ToQColor(color));
    pal.setColor(QPalette::Button, detail::ToQColor(color));
    s.widget->setPalette(pal);
  }
  s.widget->update();
}
Color Control::ForeColor() const { return impl().fore; }
void Control::SetForeColor(Color color) {
  impl().fore = color;
  impl().widget->update();
}
const rt::Font& Control::Font() const { return impl().font; }
void Control::SetFont(const rt::Font& font) {
  impl().font = font;
  impl().widget->setFont(detail::ToQFont(font));
  impl().widget->update();
}

void Control::ZOrder(int position) {
  ControlImpl& s = impl();
  if (position == 0) s.widget->raise();
  else s.widget->lower();
}

int Control::DragMode() const { return impl().dragMode; }
void Control::SetDragMode(int mode) {
  impl().dragMode = mode;
  // Drops happen only while the drag mode is automatic.
  if (mode != vbAutomatic) detail::EndDragFrom(*this);
}
void Control::Drag(int action) {
  auto& d = FormAccess::Impl(form_).drag;
  if (action == vbCancel && d.source == this) detail::DragCancel(form_);
}

// ---- PictureBox ----

PictureBox::PictureBox(Form& form, std::string name, int index, Control* container)
    : Control(form, Kind::PictureBox, std::move(name), index, container) {}

int PictureBox::BorderStyle() const { return impl().borderStyle; }
void PictureBox::SetBorderStyle(int style) {
  impl().borderStyle = style;
  detail::PlaceWidget(*this);
}
bool PictureBox::AutoRedraw() const { return impl().autoRedraw; }
void PictureBox::SetAutoRedraw(bool on) { impl().autoRedraw = on; }
int PictureBox::Align() const { return impl().align; }
void PictureBox::SetAlign(int align) {
  impl().align = align;
  detail::PlaceWidget(*this);
}
bool PictureBox::AutoSize() const { return impl().autoSize; }
void PictureBox::SetAutoSize(bool on) { impl().autoSize = on; }

int PictureBox::ScaleWidth() const {
  const ControlImpl& s = impl();
  return s.width - (s.borderStyle == vbFixedSingle ? 2 * TwipsPerPixel : 0);
}
int PictureBox::ScaleHeight() const {
  const ControlImpl& s = impl();
  return s.height - (s.borderStyle == vbFixedSingle ? 2 * TwipsPerPixel : 0);
}
int PictureBox::CurrentX() const { return impl().currentX; }
int PictureBox::CurrentY() const { return impl().currentY; }

rt::Picture PictureBox::Picture() const { return impl().picture; }
void PictureBox::SetPicture(const rt::Picture& picture) {
  ControlImpl& s = impl();
  s.picture = picture;
  const QImage* img = detail::PictureAccess::Image(picture);
  if (s.autoSize && img) {
    const QSizeF size = img->deviceIndependentSize();
    const int b = s.borderStyle == vbFixedSingle ? 2 : 0;
    s.width = (qRound(size.width()) + b) * TwipsPerPixel;
    s.height = (qRound(size.height()) + b) * TwipsPerPixel;
    detail::PlaceWidget(*this);
  }
  s.image = detail::BlankImage(s, s.widget->devicePixelRatioF());
  s.widget->update();
}
rt::Picture PictureBox::Image() const { return detail::PictureAccess::Make(impl().image); }

void PictureBox::Cls() {
  ControlImpl& s = impl();
  s.image = detail::BlankImage(s, s.widget->devicePixelRatioF());
  s.currentX = s.currentY = 0;
  s.widget->update();
}

void PictureBox::Print(int number) {
  ControlImpl& s = impl();
  // A sign place (a blank for a positive number), the digits, one trailing blank.
  const QString text = (number < 0 ? QString() : QString(" ")) + QString::number(number) + " ";
  const QFont font = detail::ToQFont(s.font);
  const QFontMetrics fm(font);
  if (!s.image.isNull()) {
    QPainter p(&s.image);
    p.setFont(font);
    p.setPen(detail::ToQColor(s.fore));
    p.drawText(QPointF(s.currentX / double(TwipsPerPixel),
                       s.currentY / double(TwipsPerPixel) + fm.ascent()),
               text);
  }
  s.currentX = 0;
  s.currentY += fm.height() * TwipsPerPixel;
  s.widget->update();
}

void PictureBox::PaintPicture(const rt::Picture& picture, int x1, int y1) {
  ControlImpl& s = impl();
  const QImage* img = detail::PictureAccess::Image(picture);
  if (!img) throw Error(errInvalidPicture, "Invalid picture");
  if (!s.image.isNull()) {
    QPainter p(&s.image);
    p.drawImage(QPointF(x1 / double(TwipsPerPixel), y1 / double(TwipsPerPixel)), *img);
  }
  s.widget->update();
}

void PictureBox::PaintPicture(const rt::Picture& picture, double x1, double y1, double w1,
                              double h1, double x2, double y2, double w2, double h2) {
  ControlImpl& s = impl();
  if (picture.IsEmpty()) throw Error(errInvalidPicture, "Invalid picture");
  if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0) return;
  detail::PixelRows rows = detail::PictureAccess::Rows(picture);
  QImage converted;
  if (!rows.top) {
    const QImage* img = detail::PictureAccess::Image(picture);
    if (!img) throw Error(errInvalidPicture, "Invalid picture");
    converted = img->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull()) throw std::bad_alloc();
    rows = {converted.constBits(), converted.bytesPerLine(), converted.width(), converted.height(),
            detail::PixelRows::Layout::Bgra32, false};
  }
  // Source twips become the picture's pixels at 15 twips each (HIMETRIC at 1440 per inch),
  // in the pixels it was decoded at, which may be fewer than its size says.
  const QSizeF size = detail::PictureAccess::Size(picture);
  const double sprX = rows.width / size.width(), sprY = rows.height / size.height();
  const QRectF src(x2 / TwipsPerPixel * sprX, y2 / TwipsPerPixel * sprY, w2 / TwipsPerPixel * sprX,
                   h2 / TwipsPerPixel * sprY);
  const QRectF dst(x1 / TwipsPerPixel, y1 / TwipsPerPixel, w1 / TwipsPerPixel, h1 / TwipsPerPixel);
  // The part of the source beyond the picture's edge draws nothing: what lay under it stays.
  const QRectF inside = src & QRectF(0, 0, rows.width, rows.height);
  if (inside.isEmpty()) return;
  const double sx = dst.width() / src.width(), sy = dst.height() / src.height();
  const QRectF target(dst.x() + (inside.x() - src.x()) * sx, dst.y() + (inside.y() - src.y()) * sy,
                      inside.width() * sx, inside.height() * sy);
  const double dpr = s.image.devicePixelRatio();
  auto device = [dpr](const QRectF& r) {
    return QRect(QPoint(qRound(r.left() * dpr), qRound(r.top() * dpr)),
                 QPoint(qRound(r.right() * dpr) - 1, qRound(r.bottom() * dpr) - 1));
  };
  const QRect devTarget = device(target);
  if (devTarget.isEmpty() || s.image.isNull()) return;
  // Area-averaged scaling of the whole pixels the rectangle touches, placed where they fall
  // and clipped to what it covers: a large photo cut small stays smooth, a tiny one exact.
  const QRect whole = inside.toAlignedRect() & QRect(0, 0, rows.width, rows.height);
  const QRect devWhole = device(QRectF(dst.x() + (whole.x() - src.x()) * sx,
                                       dst.y() + (whole.y() - src.y()) * sy, whole.width() * sx,
                                       whole.height() * sy));
  if (devWhole.isEmpty()) return;
  // Only what shows is computed, read straight from the picture's rows.
  const QRect shown = devTarget & devWhole & s.image.rect();
  if (shown.isEmpty()) return;
  const QImage piece =
      detail::AreaAverage(rows, whole, devWhole.size(), shown.translated(-devWhole.topLeft()));
  if (piece.isNull()) return;
  {
    QPainter p(&s.image);
    p.resetTransform();
    p.scale(1.0 / dpr, 1.0 / dpr);
    p.drawImage(shown.topLeft(), piece);
  }
  s.widget->update();
}

// ---- Label, CommandButton, CheckBox ----

Label::Label(Form& form, std::string name, int index, Control* container)
    : Control(form, Kind::Label, std::move(name), index, container) {}
const std::string& Label::Caption() const { return impl().caption; }
void Label::SetCaption(std::string caption) {
  impl().caption = std::move(caption);
  impl().widget->update();
  detail::AccessibleCaptionChanged(*this);
}
int Label::Alignment() const { return impl().alignment; }
void Label::SetAlignment(int alignment) {
  impl().alignment = alignment;
  impl().widget->update();
}
int Label::BorderStyle() const { return impl().borderStyle; }
void Label::SetBorderStyle(int style) {
  impl().borderStyle = style;
  impl().widget->update();
}
int Label::BackStyle() const { return impl().backStyle; }
void Label::SetBackStyle(int style) {
  impl().backStyle = style;
  impl().widget->update();
}

CommandButton::CommandButton(Form& form, std::string name, int index, Control* container)
    : Control(form, Kind::CommandButton, std::move(name), index, container) {}
const std::string& CommandButton::Caption() const { return impl().caption; }
void CommandButton::SetCaption(std::string caption) {
  impl().caption = std::move(caption);
  static_cast<QPushButton*>(impl().widget)->setText(QString::fromStdString(impl().caption));
}
bool CommandButton::Default() const { return impl().isDefault; }
void CommandButton::SetDefault(bool on) {
  impl().isDefault = on;
  static_cast<QPushButton*>(impl().widget)->setDefault(on);
}
bool CommandButton::Cancel() const { return impl().isCancel; }
void CommandButton::SetCancel(bool on) { impl().isCancel = on; }
void CommandButton::SetFocus() { impl().widget->setFocus(Qt::OtherFocusReason); }

CheckBox::CheckBox(Form& form, std::string name, int index, Control* container)
    : Control(form, Kind::CheckBox, std::move(name), index, container) {}
const std::string& CheckBox::Caption() const { return impl().caption; }
void CheckBox::SetCaption(std::string caption) {
  impl().caption = std::move(caption);
  static_cast<QCheckBox*>(impl().widget)->setText(QString::fromStdString(impl().caption));
}
int CheckBox::Value() const { return impl().value; }
void CheckBox::SetValue(int value) {
  // The toggled connection stores the value and raises Click, only on a real change.
  static_cast<QCheckBox*>(impl().widget)->setChecked(value == 1);
  impl().value = value == 1 ? 1 : 0;
}

// ---- Menu ----

Menu::Menu(Form& form, std::string name) : form_(form), parent_(nullptr), name_(std::move(name)) {
  FormAccess::Register(form, this);
}
Menu::Menu(Menu& parent, std::string name)
    : form_(parent.form_), parent_(&parent), name_(std::move(name)) {
  FormAccess::Register(form_, this);
}
Menu::~Menu() = default;

detail::MenuImpl& Menu::impl() const {
  if (!impl_) form_.Load();
  return *impl_;
}
const std::string& Menu::Caption() const { return impl().caption; }
void Menu::SetCaption(std::string caption) {
  auto& s = impl();
  s.caption = std::move(caption);
  s.action->setSeparator(s.caption == "-");
  // The style draws a separator's text beside its line, as the title of a section.
  s.action->setText(s.caption == "-" ? QString() : QString::fromStdString(s.caption));
}
bool Menu::Checked() const { return impl().checked; }
void Menu::SetChecked(bool on) {
  auto& s = impl();
  s.checked = on;
  // Only a checkable action shows a mark, and an unchecked one would show an empty box.
  s.action->setCheckable(on);
  s.action->setChecked(on);
}
bool Menu::Enabled() const { return impl().enabled; }
void Menu::SetEnabled(bool on) {
  impl().enabled = on;
  impl().action->setEnabled(on);
}
bool Menu::Visible() const { return impl().visible; }
void Menu::SetVisible(bool on) {
  impl().visible = on;
  impl().action->setVisible(on);
}

// ---- Timer ----

Timer::Timer(Form& form, std::string name) : form_(form), name_(std::move(name)) {
  FormAccess::Register(form, this);
}
Timer::~Timer() { detail::UnscheduleManual(*this); }

detail::TimerImpl& Timer::impl() const {
  if (!impl_) form_.Load();
  return *impl_;
}
bool Timer::Enabled() const { return impl().enabled; }
int Timer::Interval() const { return impl().interval; }

namespace {
void Rearm(Timer& t, detail::TimerImpl& s) {
  s.qtimer.stop();
  detail::UnscheduleManual(t);
  if (!s.enabled || s.interval <= 0) return;
  if (testing::ManualClock()) {
    s.dueMs = detail::ManualNowMs() + s.interval;
    detail::ScheduleManual(t);
  } else {
    s.qtimer.start(s.interval);
  }
}
}  // namespace

void Timer::SetEnabled(bool on) {
  auto& s = impl();
  if (s.enabled == on) return;
  s.enabled = on;
  Rearm(*this, s);
}
void Timer::SetInterval(int ms) {
  auto& s = impl();
  s.interval = ms;
  Rearm(*this, s);
}

// ---- Line ----

Line::Line(Form& form, std::string, int index) : index_(index) { FormAccess::Register(form, this); }

}  // namespace rt

#include "runtime/qt_testing.h"

namespace rt::testing {
QWidget* WidgetOf(const Control& c) {
  auto* s = detail::FormAccess::State(c);
  return s ? s->widget : nullptr;
}
QWidget* WindowOf(const Form& f) { return detail::FormAccess::Impl(f).window; }
QWidget* ClientOf(const Form& f) { return detail::FormAccess::Impl(f).client; }
QWidget* DragOutlineOf(const Form& f) { return detail::FormAccess::Impl(f).outline; }
QAction* ActionOf(const Menu& m) {
  auto* s = detail::FormAccess::State(m);
  return s ? s->action.data() : nullptr;
}
}  // namespace rt::testing
