// Menus: the bar, its menus and their items, whose check marks only code moves.
#include "runtime/forms.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include "runtime/internal/detail.h"

namespace rt::detail {

namespace {

// F10 opens the first menu, as on the common Linux desktops: the menus have no access keys,
// and without a platform theme Alt alone does not reach the bar.
void AddMenuKey(QMenuBar* bar) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F10), bar);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, bar, [bar] {
    const QList<QAction*> menus = bar->actions();
    if (menus.isEmpty() || !menus.first()->menu()) return;
    bar->setActiveAction(menus.first());
    // Its first item lit, as when the arrows walk on to the next menu.
    QMenu* menu = menus.first()->menu();
    for (QAction* item : menu->actions())
      if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
        menu->setActiveAction(item);
        break;
      }
  });
}

// Esc, or F10 again, closes a menu of the bar and hands the keys back to the window. Left to
// itself the menu would leave the bar holding the keyboard, and the arrows would walk the bar
// instead of moving tiles.
class MenuCloseKeys final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->modifiers() != Qt::NoModifier ||
        (ke->key() != Qt::Key_Escape && ke->key() != Qt::Key_F10))
      return false;
    static_cast<QMenu*>(o)->hide();
    return true;
  }
};

// When the arrows walk on to the next menu, Qt hands the keyboard to the bar for a moment,
// between closing one menu and showing the other, and back to the window's control: screen
// readers then say that control, not the lit item. Told again, the item is the last they hear.
class MenuFocusKeeper final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::FocusIn || !o->isWidgetType() || !qobject_cast<QMenuBar*>(o))
      return false;
    QTimer::singleShot(0, this, [] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->activeAction()) return;
      QAccessibleEvent focus(menu, QAccessible::Focus);
      focus.setChild(static_cast<int>(menu->actions().indexOf(menu->activeAction())));
      QAccessible::updateAccessibility(&focus);
    });
    return false;
  }
};

// The item a menu lit as it opened, or as the arrows walked on to it, says which menu it is in:
// screen readers name the menu around an item only when it is a "menu", which Qt's popup menu
// is not. Walking on within the menu, the items say their names alone.
const char* const ToldItem = "rtToldItem";
const char* const Fresh = "rtFresh";

void TellMenuOnOpening(QMenu* menu) {
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
    menu->setProperty(ToldItem, QVariant());
    menu->setProperty(Fresh, true);
  });
  QObject::connect(menu, &QMenu::hovered, menu, [menu](QAction* item) {
    auto* was = menu->property(ToldItem).value<QAction*>();
    QAction* told = menu->property(Fresh).toBool() || item == was ? item : nullptr;
    menu->setProperty(Fresh, false);
    menu->setProperty(ToldItem, QVariant::fromValue(told));
    for (QAction* changed : {was, told})
      if (changed && (changed != was || changed != told)) {
        QAccessibleEvent e(changed, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&e);
      }
  });
}

// An item of a menu, or a menu's title in the bar: what Qt's own item says, and the menu's name
// on the item it lit as it opened.
class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  MenuItemAccessible(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

  bool isValid() const override { return owner_ && action_; }
  QObject* object() const override { return action_; }
  QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return owner_ ? QAccessible::queryAccessibleInterface(owner_) : nullptr;
  }
  // A title in the bar holds its menu.
  int childCount() const override { return InBar() && action_->menu() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && childCount() ? QAccessible::queryAccessibleInterface(action_->menu())
                                      : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && childCount() && child->object() == action_->menu() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!action_) return {};
    switch (t) {
      case QAccessible::Name: return WithoutAccessKey(action_->text().toStdString());
      case QAccessible::Description: {
        auto* menu = qobject_cast<QMenu*>(owner_);
        if (!menu || menu->property(ToldItem).value<QAction*>() != action_) return {};
        return QString::fromStdString(
            Arg(Tr("Application", "%1 menu"), {menu->title().remove('&').toStdString()}));
      }
      case QAccessible::Accelerator: return action_->shortcut().toString();
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    QRect r;
    if (auto* menu = qobject_cast<QMenu*>(owner_)) r = menu->actionGeometry(action_);
    else if (auto* bar = qobject_cast<QMenuBar*>(owner_)) r = bar->actionGeometry(action_);
    return QRect(owner_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override {
    return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) return s;
    if (!owner_->isVisible() || !action_->isVisible()) s.invisible = true;
    QAction* active = nullptr;
    if (auto* menu = qobject_cast<QMenu*>(owner_)) active = menu->activeAction();
    else if (auto* bar = qobject_cast<QMenuBar*>(owner_)) active = bar->activeAction();
    s.focusable = !action_->isSeparator();
    s.focused = active == action_;
    s.disabled = action_->isSeparator() || !action_->isEnabled();
    s.checkable = action_->isCheckable();
    s.checked = action_->isChecked();
    if (action_->menu()) s.hasPopup = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                             : nullptr;
  }

  QStringList actionNames() const override {
    if (!action_ || action_->isSeparator()) return {};
    return {action_->menu() ? showMenuAction() : pressAction()};
  }
  void doAction(const QString& name) override {
    if (!action_ || !action_->isEnabled()) return;
    if (name == pressAction()) action_->trigger();
    else if (name == showMenuAction())
      if (auto* bar = qobject_cast<QMenuBar*>(owner_)) bar->setActiveAction(action_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  bool InBar() const { return qobject_cast<QMenuBar*>(owner_) != nullptr; }
  QPointer<QWidget> owner_;
  QPointer<QAction> action_;
};

}  // namespace

QAccessibleInterface* NewMenuItemAccessible(QObject* o) {
  auto* action = qobject_cast<QAction*>(o);
  if (!action) return nullptr;
  // Only the runtime's own: the items of a form's menus, and their titles in its bar.
  for (QObject* w : action->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->property("rtMenu").toBool())
      return new MenuItemAccessible(menu, action);
    if (auto* bar = qobject_cast<QMenuBar*>(w); bar && FormOfWindow(bar->window()))
      return new MenuItemAccessible(bar, action);
  }
  return nullptr;
}

void FormAccess::CreateState(Menu& m, QMenuBar* bar) {
  m.impl_ = std::make_unique<MenuImpl>();
  MenuImpl& s = *m.impl_;
  if (!m.parent_) {
    if (bar->actions().isEmpty()) {
      AddMenuKey(bar);
      static QPointer<MenuFocusKeeper> keeper;  // dies with the application
      if (!keeper && qApp) qApp->installEventFilter(keeper = new MenuFocusKeeper(qApp));
    }
    s.menu = bar->addMenu(QString());
    s.menu->setProperty("rtMenu", true);
    s.menu->installEventFilter(new MenuCloseKeys(s.menu));
    TellMenuOnOpening(s.menu);
    // F10 can open a menu while a tile is held: the menu takes the pointer, and the release
    // would never reach the drag.
    Form& form = m.form_;
    QObject::connect(s.menu, &QMenu::aboutToShow, &s.guard, [&form] { DragCancel(form); });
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
  // A menu is read by its own name when the arrows walk on to it; Qt names it by its window
  // title, which a menu of the bar never has.
  if (s.menu) s.menu->setAccessibleName(s.action->text());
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
