// What screen readers see of the controls, through Qt's accessibility: names, descriptions,
// and labels read with their captions.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

#include "runtime/detail.h"
#include "runtime/forms.h"

namespace rt::detail {

namespace {

ControlImpl* StateOfWidget(QWidget* w, Control** control = nullptr) {
  Control* c = ControlOfWidget(w);
  if (control) *control = c;
  return c ? FormAccess::State(*c) : nullptr;
}

QString ReadAs(const ControlImpl& s) { return WithoutAccessKey(s.caption).trimmed(); }

// Picture boxes and labels are drawn by the runtime itself, so Qt knows nothing of what they
// show: a label is static text read by its caption, a picture box an image, or a panel when
// it holds other controls.
class ControlAccessible final : public QAccessibleWidget {
 public:
  explicit ControlAccessible(QWidget* w) : QAccessibleWidget(w) {}

  QAccessible::Role role() const override {
    Control* c = nullptr;
    if (!StateOfWidget(widget(), &c)) return QAccessible::Client;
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
    if (FormAccess::KindOf(*c) != Control::Kind::Label) return QAccessibleWidget::text(t);
    if (const ControlImpl* label =
            s->accessibleLabel ? FormAccess::State(*s->accessibleLabel) : nullptr)
      return ReadAs(*label) + ' ' + ReadAs(*s);
    return ReadAs(*s);
  }

  QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto out = QAccessibleWidget::relations(match);
    Control* c = nullptr;
    const ControlImpl* s = StateOfWidget(widget(), &c);
    if (!s) return out;
    auto add = [&](Control& other, QAccessible::Relation r) {
      if (!(match & r)) return;
      if (const ControlImpl* o = FormAccess::State(other); o && o->widget)
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o->widget))
          out.append({iface, r});
    };
    // A value names its caption as its label; the caption names the value it labels.
    if (s->accessibleLabel) add(*s->accessibleLabel, QAccessible::Label);
    for (Control* k : FormAccess::Impl(c->Parent()).controls)
      if (const ControlImpl* ks = FormAccess::State(*k); ks && ks->accessibleLabel == c)
        add(*k, QAccessible::Labelled);
    return out;
  }
};

QAccessibleInterface* Factory(const QString&, QObject* o) {
  if (IsLabelWidget(o) || IsPictureWidget(o))
    return new ControlAccessible(static_cast<QWidget*>(o));
  return nullptr;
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
void Control::SetAccessibleDescription(std::string description) {
  auto& s = impl();
  if (s.accessibleDescription == description) return;
  s.accessibleDescription = std::move(description);
  s.widget->setAccessibleDescription(QString::fromStdString(s.accessibleDescription));
}

void Label::SetAccessibleLabel(Label& caption) {
  impl().accessibleLabel = &caption;
  detail::AccessibleCaptionChanged(*this);
}

}  // namespace rt
