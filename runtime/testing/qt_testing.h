// For tests only: the Qt objects behind the runtime's windows, controls and menus.
#pragma once

class QAction;
class QTimer;
class QWidget;

namespace rt {
class Control;
class Form;
class Menu;
class Timer;

namespace testing {
QWidget* WidgetOf(const Control& control);
// The top-level window, and the client area the layout is measured in.
QWidget* WindowOf(const Form& form);
QWidget* ClientOf(const Form& form);
QAction* ActionOf(const Menu& menu);
QTimer* TimerOf(const Timer& timer);
// How many pixels the control's caption, in its font, needs beyond the room the control gives
// it, across or down (a label's lines wrapped at its width); 0 or less when it fits.
int CaptionOverflow(const Control& control);
// The outline that follows the pointer while a control is dragged; hidden otherwise.
QWidget* DragOutlineOf(const Form& form);
// As a window closing over the form leaves it: that part of its window, in pixels, waits for
// the window system to expose it.
void Cover(Form& form, int x, int y, int width, int height);
}  // namespace testing
}  // namespace rt
