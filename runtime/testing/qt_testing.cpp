// The Qt objects behind the runtime's windows, controls and menus, for tests.
#include "runtime/testing/qt_testing.h"

#include "runtime/internal/detail.h"

namespace rt::testing {
QWidget* WidgetOf(const Control& c) {
  auto* s = detail::FormAccess::State(c);
  return s ? s->widget : nullptr;
}
QWidget* WindowOf(const Form& f) { return detail::FormAccess::Impl(f).window; }
QWidget* ClientOf(const Form& f) { return detail::FormAccess::Impl(f).client; }
QWidget* DragOutlineOf(const Form& f) { return detail::FormAccess::Impl(f).outline; }
void Cover(Form& f, int x, int y, int width, int height) {
  detail::Cover(f, QRegion(x, y, width, height));
}
QAction* ActionOf(const Menu& m) {
  auto* s = detail::FormAccess::State(m);
  return s ? s->action.data() : nullptr;
}
QTimer* TimerOf(const Timer& t) {
  auto* s = detail::FormAccess::State(t);
  return s ? &s->qtimer : nullptr;
}
}  // namespace rt::testing
