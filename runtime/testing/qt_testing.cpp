// The Qt objects behind the runtime's windows, controls and menus, for tests.
#include "runtime/testing/qt_testing.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "runtime/internal/detail.h"

namespace rt::testing {
// Hands tests the live Qt objects kept in the state of forms, controls, menus and timers, reached
// through FormAccess, and measures whether a caption fits its control. Nothing here creates or
// deletes those objects, and a control, menu or timer without state gives null.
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
// The address of a member of the timer's state, so it dangles once DropState has run.
QTimer* TimerOf(const Timer& t) {
  auto* s = detail::FormAccess::State(t);
  return s ? &s->qtimer : nullptr;
}
int CaptionOverflow(const Control& c) {
  const detail::ControlImpl& s = detail::StateOf(c);
  const QFontMetrics metrics(detail::ToQFont(s.font));
  const QString text = detail::WithoutAccessKey(s.caption);
  QWidget* w = s.widget;
  switch (detail::FormAccess::KindOf(c)) {
    case Control::Kind::Label: {
      // As the label draws it: inside its border, wrapped at word boundaries.
      const int b = s.borderStyle == vbFixedSingle ? 1 : 0;
      const QRect room = w->rect().adjusted(b, b, -b, -b);
      const QRect needs =
          metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
      // The worse direction counts: a room of 80 by 20 and wrapped text of 76 by 34 give max(-4,
      // 14), so 14.
      return std::max(needs.width() - room.width(), needs.height() - room.height());
    }
    case Control::Kind::CommandButton:
    case Control::Kind::CheckBox: {
      // The room the style leaves the caption: inside the button's frame, beside the box.
      QStyleOptionButton option;
      // initFrom takes over the widget's state, size and font metrics but not its text, which is
      // set apart.
      option.initFrom(w);
      option.text = static_cast<QAbstractButton*>(w)->text();
      const bool box = detail::FormAccess::KindOf(c) == Control::Kind::CheckBox;
      const QRect room = w->style()->subElementRect(
          box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, w);
      // The caption is measured as a single unwrapped line, so the height needed is the font's.
      return std::max(metrics.horizontalAdvance(text) - room.width(),
                      metrics.height() - room.height());
    }
    case Control::Kind::PictureBox: return 0;
  }
  return 0;
}

}  // namespace rt::testing
