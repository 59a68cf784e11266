// What screen readers see of the windows and controls, through Qt's accessibility: names,
// descriptions, labels read with their captions, the values as a status bar, announcements.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

#include "runtime/forms.h"
#include "runtime/internal/detail.h"

namespace rt::detail {

namespace {

ControlImpl* StateOfWidget(QWidget* w, Control** control = nullptr) {
  Control* c = ControlOfWidget(w);
  if (control) *control = c;
  return c ? FormAccess::State(*c) : nullptr;
}

QString ReadAs(const ControlImpl& s) { return WithoutAccessKey(s.caption).trimmed(); }

bool IsValue(const Control& c) {
  const ControlImpl* s = FormAccess::State(c);
  return s && s->accessibleLabel && FormAccess::KindOf(c) == Control::Kind::Label;
}

bool IsCaptionOfValue(const Control& c) {
  for (Control* k : FormAccess::Impl(c.Parent()).controls)
    if (const ControlImpl* ks = FormAccess::State(*k); ks && ks->accessibleLabel == &c) return true;
  return false;
}

// The widgets of the values with captions on a window's client area, in creation order.
QList<QWidget*> ValueWidgets(const QWidget* client) {
  QList<QWidget*> out;
  const Form* form = client ? FormOfWindow(client->window()) : nullptr;
  if (!form || !form->IsLoaded()) return out;
  for (Control* c : FormAccess::Impl(*form).controls)
    if (IsValue(*c) && StateOf(*c).widget->parentWidget() == client) out << StateOf(*c).widget;
  return out;
}

QAccessibleInterface* Of(QWidget* w) {
  return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

// The values gathered for screen readers only, which look for a window's counters and
// clocks in its status bar: nothing on screen holds them together.
class StatusBarAccessible final : public QAccessibleInterface {
 public:
  explicit StatusBarAccessible(QWidget* client) : client_(client) {}

  bool isValid() const override { return client_ && !ValueWidgets(client_).isEmpty(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return client_ ? client_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return Of(client_); }
  int childCount() const override { return static_cast<int>(ValueWidgets(client_).size()); }
  QAccessibleInterface* child(int index) const override {
    return Of(ValueWidgets(client_).value(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child ? static_cast<int>(ValueWidgets(client_).indexOf(child->object())) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QWidget* w : ValueWidgets(client_))
      if (QAccessibleInterface* i = Of(w); i && i->rect().contains(x, y)) return i;
    return nullptr;
  }
  QString text(QAccessible::Text) const override { return {}; }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    QRect r;
    for (QWidget* w : ValueWidgets(client_))
      if (QAccessibleInterface* i = Of(w)) r |= i->rect();
    return r;
  }
  QAccessible::Role role() const override { return QAccessible::StatusBar; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!client_ || !client_->isVisible()) s.invisible = true;
    return s;
  }

 private:
  QPointer<QWidget> client_;
};

// A window's client area: its controls, but the values and their captions, which the status
// bar reads together.
class ClientAccessible final : public QAccessibleWidget {
 public:
  explicit ClientAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {
    status_ = QAccessible::registerAccessibleInterface(new StatusBarAccessible(w));
  }
  ~ClientAccessible() override { QAccessible::deleteAccessibleInterface(status_); }

  QAccessibleInterface* Status() const {
    QAccessibleInterface* s = QAccessible::accessibleInterface(status_);
    return s && s->isValid() ? s : nullptr;
  }

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto children = Children();
    if (index < 0 || index >= children.size()) return nullptr;
    return children[index] ? Of(children[index]) : Status();
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child == Status()) return static_cast<int>(Children().indexOf(nullptr));
    QObject* o = child->object();
    return o && o->isWidgetType() ? static_cast<int>(Children().indexOf(static_cast<QWidget*>(o)))
                                  : -1;
  }

 private:
  // The child widgets as Qt lists them, with the status bar (null) in place of the values.
  QList<QWidget*> Children() const {
    QList<QWidget*> out;
    bool status = false;
    for (QObject* o : widget()->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || w->isWindow()) continue;
      Control* c = ControlOfWidget(w);
      if (c && StateOf(*c).widget == w && (IsValue(*c) || IsCaptionOfValue(*c))) {
        if (!status && Status()) out << nullptr;
        status = true;
        continue;
      }
      out << w;
    }
    return out;
  }
  QAccessible::Id status_;
};

// A window to screen readers is a frame, whose title they say and in which they look for the
// status bar; Qt makes a plain top-level widget a filler. A window read as it opens is a dialog
// to them.
class WindowAccessible final : public QAccessibleWidget {
 public:
  explicit WindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
  QAccessible::Role role() const override {
    const Form* form = FormOfWindow(widget());
    return form && FormAccess::Impl(*form).readOnOpening ? QAccessible::Dialog
                                                         : QAccessible::Window;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->windowTitle();
    if (const Form* form = FormOfWindow(widget()); form && t == QAccessible::Description)
      return QString::fromStdString(FormAccess::Impl(*form).accessibleDescription);
    return QAccessibleWidget::text(t);
  }
};

// Says what it is given when shown again; it draws nothing and takes neither keys nor pointer.
class Announcer final : public QWidget {
 public:
  explicit Announcer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
  }
};

class AnnouncerAccessible final : public QAccessibleWidget {
 public:
  explicit AnnouncerAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
};

// The named picture box that stands over the whole of this one, which cannot be seen: a place
// under a piece reads as the piece, and a piece moved on needs no new name for the place.
const ControlImpl* Covering(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (!parent) return nullptr;
  const QObjectList& siblings = parent->children();
  for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
    auto* s = qobject_cast<QWidget*>(siblings[i]);
    if (!s || !IsPictureWidget(s) || s->isHidden() || !s->geometry().contains(w->geometry()))
      continue;
    if (const ControlImpl* o = StateOfWidget(s); o && !o->accessibleName.empty()) return o;
  }
  return nullptr;
}

// Picture boxes and labels are drawn by the runtime itself, so Qt knows nothing of what they
// show: a label is static text read by its caption, a picture box an image, or a panel when
// it holds other controls.
class ControlAccessible final : public QAccessibleWidget {
 public:
  explicit ControlAccessible(QWidget* w) : QAccessibleWidget(w) {}

  QAccessible::Role role() const override {
    Control* c = nullptr;
    const ControlImpl* s = StateOfWidget(widget(), &c);
    if (!s) return QAccessible::Client;
    if (s->accessibleRole == rtRoleCell) return QAccessible::Cell;
    if (FormAccess::KindOf(*c) == Control::Kind::Label) return QAccessible::StaticText;
    for (Control* k : FormAccess::Impl(c->Parent()).controls)
      if (FormAccess::Container(*k) == c) return QAccessible::Pane;
    return QAccessible::Graphic;
  }

  QString text(QAccessible::Text t) const override {
    Control* c = nullptr;
    const ControlImpl* s = StateOfWidget(widget(), &c);
    if (!s || t != QAccessible::Name) return QAccessibleWidget::text(t);
    if (!s->accessibleName.empty()) return QString::fromStdString(s->accessibleName);
    if (FormAccess::KindOf(*c) == Control::Kind::PictureBox)
      if (const ControlImpl* over = Covering(widget()))
        return QString::fromStdString(over->accessibleName);
    if (FormAccess::KindOf(*c) != Control::Kind::Label) return QAccessibleWidget::text(t);
    if (const ControlImpl* label =
            s->accessibleLabel ? FormAccess::State(*s->accessibleLabel) : nullptr)
      return ReadAs(*label) + ' ' + ReadAs(*s);
    return ReadAs(*s);
  }

  // Outside the window's client area it cannot be seen: screen readers leave it out of what
  // they read of the window, as the About window's notes before More Info makes it taller.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (OutOfSight(widget())) s.offscreen = true;
    return s;
  }

  // A covered picture box takes no room on screen, so a review of the screen reads the piece
  // over it once, not twice.
  QRect rect() const override {
    Control* c = nullptr;
    if (StateOfWidget(widget(), &c) && FormAccess::KindOf(*c) == Control::Kind::PictureBox &&
        Covering(widget()))
      return QRect(QAccessibleWidget::rect().topLeft(), QSize());
    return QAccessibleWidget::rect();
  }

  QAccessibleInterface* parent() const override {
    Control* c = nullptr;
    if (StateOfWidget(widget(), &c) && IsValue(*c) && IsClientWidget(widget()->parentWidget()))
      if (auto* client = dynamic_cast<ClientAccessible*>(Of(widget()->parentWidget())))
        if (QAccessibleInterface* status = client->Status()) return status;
    return QAccessibleWidget::parent();
  }
};

QAccessibleInterface* Factory(const QString&, QObject* o) {
  if (IsLabelWidget(o) || IsPictureWidget(o))
    return new ControlAccessible(static_cast<QWidget*>(o));
  if (IsClientWidget(o)) return new ClientAccessible(static_cast<QWidget*>(o));
  if (IsFormWindow(o)) return new WindowAccessible(static_cast<QWidget*>(o));
  if (dynamic_cast<Announcer*>(o)) return new AnnouncerAccessible(static_cast<QWidget*>(o));
  return NewMenuItemAccessible(o);
}

// Screen readers hear nothing of a window that has not shown yet: what building it changes (the
// open-file dialog sets every name, fills its combo boxes, picks a folder) is no news, and each
// event costs the reader calls back into the program, which holds up the keys typed meanwhile.
bool BeforeItsWindowShows(const QAccessibleEvent* e) {
  const QObject* o = e->object();
  if (!o || !o->isWidgetType()) return false;
  const QWidget* window = static_cast<const QWidget*>(o)->window();
  return !window->isVisible() && e->type() != QAccessible::ObjectDestroyed;
}

void Update(QAccessibleEvent* e) {
  if (BeforeItsWindowShows(e)) return;
  // The default delivery, which runs only without a handler.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(e);
  QAccessible::installUpdateHandler(Update);
}

void NameChanged(const ControlImpl& s) {
  if (!s.widget) return;
  QAccessibleEvent e(s.widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&e);
}

}  // namespace

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Factory);
  QAccessible::installUpdateHandler(Update);
}

void AccessibleCaptionChanged(Control& label) {
  const ControlImpl* s = FormAccess::State(label);
  if (!s) return;
  if (s->accessibleName.empty()) NameChanged(*s);
  for (Control* k : FormAccess::Impl(label.Parent()).controls)
    if (const ControlImpl* ks = FormAccess::State(*k); ks && ks->accessibleLabel == &label)
      NameChanged(*ks);
}

}  // namespace rt::detail

namespace rt {

void Control::SetAccessibleName(std::string name) {
  auto& s = impl();
  if (s.accessibleName == name) return;  // a screen reader would hear a change
  s.accessibleName = std::move(name);
  s.widget->setAccessibleName(QString::fromStdString(s.accessibleName));
}
void Control::SetAccessibleRole(AccessibleRoleValue role) { impl().accessibleRole = role; }
void Control::SetAccessibleDescription(std::string description) {
  auto& s = impl();
  if (s.accessibleDescription == description) return;
  s.accessibleDescription = std::move(description);
  s.widget->setAccessibleDescription(QString::fromStdString(s.accessibleDescription));
}

void Form::Announce(const std::string& message) {
  auto& f = impl();
  if (!f.announcer) f.announcer = new detail::Announcer(f.client);
  // Screen readers speak a notification when it shows: hidden first, it shows anew.
  f.announcer->hide();
  f.announcer->setAccessibleName(QString::fromStdString(message));
  if (f.window->isVisible()) f.announcer->show();
}

void Form::SetAccessibleDescription(std::string description) {
  impl().accessibleDescription = std::move(description);
}
void Form::SetReadOnOpening(bool on) { impl().readOnOpening = on; }

void Label::SetAccessibleLabel(Label& caption) {
  impl().accessibleLabel = &caption;
  detail::AccessibleCaptionChanged(*this);
}

}  // namespace rt
