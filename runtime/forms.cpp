// Forms and their load cycle: the window, its frame and client area, showing, unloading.
#include "runtime/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "runtime/host.h"
#include "runtime/internal/detail.h"

namespace rt::detail {

namespace {

int loadedForms = 0;
std::function<void()> lastUnloadHandler;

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

namespace {

// Every window shows the same set, and each sets it twice as its form loads: read once, and
// kept as long as the application, whose pixmaps it holds.
class IconCache final : public QObject {
 public:
  using QObject::QObject;
  std::vector<std::string> files;
  QIcon icon;
};

QIcon IconOf(const std::vector<std::string>& files) {
  static QPointer<IconCache> cache;
  if (!cache) cache = new IconCache(qApp);
  if (files != cache->files || cache->icon.isNull()) {
    cache->icon = QIcon();
    for (const std::string& f : files) {
      const QImage image = ReadOwnImage(QString::fromStdString(f));
      if (!image.isNull()) cache->icon.addPixmap(QPixmap::fromImage(image));
    }
    cache->files = files;
  }
  return cache->icon;
}

}  // namespace

FrameMetrics MetricsOf(const FormImpl& f) {
  const int menu = f.menus.empty() ? 0 : 20;
  if (f.borderStyle == vbFormFixedToolWindow) return {3, 16, menu};
  return {3, 18, menu};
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
  // What the new size hides or uncovers takes the focus by Tab or not.
  for (Control* c : f.controls)
    if (FormAccess::State(*c)) ApplyTabStop(*c);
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
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(f.window) && w->isEnabled()) {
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

namespace {

// A popup that closes after the window it belongs to, such as the completion list of the
// open-file dialog's file name, which Enter closes together with the dialog, gives the
// activation back to that window, which is gone. Qt ignores the window system's focus while a
// popup is open, so the window that has that focus is left inactive with no focused control,
// and a screen reader finds nothing. Once the popup has closed, that window is active again.
class ActivationKeeper final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Hide || !o->isWidgetType() ||
        static_cast<QWidget*>(o)->windowType() != Qt::Popup)
      return false;
    QTimer::singleShot(0, this, [] {
      if (QApplication::activeWindow() || QApplication::activePopupWidget()) return;
      QWindow* focused = QGuiApplication::focusWindow();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == focused && w->isVisible() && FormOfWindow(w))
          QApplication::setActiveWindow(w);
    });
    return false;
  }
};

}  // namespace

void InstallActivationKeeper() {
  static QPointer<ActivationKeeper> keeper;  // dies with the application
  if (keeper || !qApp) return;
  keeper = new ActivationKeeper(qApp);
  qApp->installEventFilter(keeper);
}

bool IsFormWindow(const QObject* o) { return dynamic_cast<const FormWindow*>(o); }
bool IsClientWidget(const QObject* o) { return dynamic_cast<const ClientWidget*>(o); }

Form* FormOfWindow(const QWidget* window) {
  const auto* w = dynamic_cast<const FormWindow*>(window);
  return w ? w->Owner() : nullptr;
}

void SetLastUnloadHandler(std::function<void()> handler) { lastUnloadHandler = std::move(handler); }

FormImpl& Touch(const Form& form) {
  // Reading loads as writing does, so a const reader may load the form too.
  if (!form.IsLoaded()) const_cast<Form&>(form).Load();
  return FormAccess::Impl(form);
}

}  // namespace rt::detail

namespace rt {

using detail::FormAccess;
using detail::Pixels;

// ---- Form ----

Form::Form(std::string name)
    : name_(std::move(name)), impl_(std::make_unique<detail::FormImpl>()) {}

Form::~Form() {
  // The controls, members of the derived window, are gone by now and took their state with
  // them; only the Qt window is left.
  impl_->focusWatch.reset();
  if (impl_->loaded) --detail::loadedForms;
  detail::DropRepaintWatch(*impl_, true);
  delete impl_->window.data();
}

bool Form::IsLoaded() const { return impl_->loaded; }

void Form::Load() {
  auto& f = *impl_;
  if (f.loaded) return;
  f.loaded = true;
  ++detail::loadedForms;
  static_cast<detail::FormSettings&>(f) = detail::FormSettings();
  detail::InstallKeyPreview();
  detail::InstallActivationKeeper();
  detail::InstallAccessibility();
  detail::InstallFocusMarks();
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
  f.outline = detail::NewDragOutline(f.client);
  // Watched while loaded only: the window outlives its unload, and deleting its controls
  // moves the focus too.
  f.focusWatch = std::make_unique<QObject>();
  QObject::connect(qApp, &QApplication::focusChanged, f.focusWatch.get(),
                   [this](QWidget*, QWidget* now) {
                     for (Control* c : impl_->controls)
                       if (FormAccess::State(*c)->widget == now) detail::FocusedInGroup(*c);
                   });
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
  f.focusWatch.reset();
  for (Timer* t : f.timers) FormAccess::DropState(*t);
  for (Menu* m : f.menus) FormAccess::DropState(*m);
  for (Control* c : f.controls) FormAccess::DropState(*c);
  detail::DropRepaintWatch(f);
  // Unloading may come from inside one of the window's own events: delete it afterwards.
  if (f.window) {
    detail::NoteCovering(f.window);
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

void Form::Show(FormShowValue modal) {
  Load();
  if (modal == vbModal) {
    CurrentHost().RunModal(*this);
    return;
  }
  detail::ShowWindow(*this);
}

detail::FormImpl& Form::impl() const { return detail::Touch(*this); }

const std::string& Form::Caption() const { return impl().caption; }
void Form::SetCaption(std::string caption) {
  impl().caption = std::move(caption);
  impl().window->setWindowTitle(QString::fromStdString(impl().caption));
}

int Form::Left() const { return impl().left; }
int Form::Top() const { return impl().top; }
int Form::Width() const { return impl().width; }
int Form::Height() const { return impl().height; }
void Form::SetLeft(int twips) {
  impl().left = twips;
  impl().positioned = true;
  detail::ApplyWindowGeometry(*this, true);
}
void Form::SetTop(int twips) {
  impl().top = twips;
  impl().positioned = true;
  detail::ApplyWindowGeometry(*this, true);
}
void Form::SetWidth(int twips) {
  impl().width = twips;
  detail::ApplyWindowGeometry(*this, false);
}
void Form::SetHeight(int twips) {
  impl().height = twips;
  detail::ApplyWindowGeometry(*this, false);
}
int Form::ScaleWidth() const { return impl().client->width() * TwipsPerPixel; }
int Form::ScaleHeight() const { return impl().client->height() * TwipsPerPixel; }

void Form::SetBackColor(Color color) {
  impl().back = color;
  impl().client->update();
}
void Form::SetBorderStyle(FormBorderValue style) { impl().borderStyle = style; }
void Form::SetStartUpPosition(StartUpPositionValue position) { impl().startUpPosition = position; }
void Form::SetIcon(const std::vector<std::string>& files) {
  impl().iconFiles = files;
  impl().window->setWindowIcon(detail::IconOf(files));
}

void Form::SetTabGroup(const std::vector<Control*>& members) {
  if (members.empty()) return;
  auto& groups = impl().tabGroups;
  groups.push_back({members, members.front()});
  for (Control* c : members) {
    FormAccess::State(*c)->tabGroup = static_cast<int>(groups.size() - 1);
    detail::ApplyTabStop(*c);
  }
}

void Form::SetTabOrder(const std::vector<Control*>& order) {
  impl().tabOrder = order;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0)
      QWidget::setTabOrder(FormAccess::State(*order[i - 1])->widget,
                           FormAccess::State(*order[i])->widget);
  }
}

// ---- Line ----

Line::Line(Form& form, std::string, int index) : index_(index) { FormAccess::Register(form, this); }

}  // namespace rt
