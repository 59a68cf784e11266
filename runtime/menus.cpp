// Menus: the bar, its menus and their items, whose check marks only code moves.
#include "runtime/forms.h"

#include "runtime/detail.h"

namespace rt::detail {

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

}  // namespace rt::detail

namespace rt {

using detail::FormAccess;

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
  detail::Touch(form_);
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

}  // namespace rt
