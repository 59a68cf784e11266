// Controls: their state while the form is loaded, their widgets, places and properties.
#include "runtime/forms.h"

#include <QCheckBox>
#include <QPushButton>

#include "runtime/internal/detail.h"

namespace rt::detail {

// Turns the stored twips into widget pixels. A bottom-aligned control has its left, width and top
// overwritten from the client area, so the getters report the place it really has; only its height
// stays as set. In a client 300 pixels high, a height worth 40 pixels puts the widget at y 260.
void PlaceWidget(Control& c) {
  ControlImpl& s = StateOf(c);
  // CreateState assigns the widget only after building it, so a call that arrives before then
  // finds none and leaves the state as it is.
  if (!s.widget) return;
  if (s.align == vbAlignBottom) {
    auto& f = FormAccess::Impl(c.Parent());
    const int cw = f.client->width(), ch = f.client->height();
    const int h = Pixels(s.height);
    s.left = 0;
    s.width = cw * TwipsPerPixel;
    // Worked out from the height in twips, not the rounded pixels, so top plus height equals the
    // client height exactly.
    s.top = ch * TwipsPerPixel - s.height;
    s.widget->setGeometry(0, ch - h, cw, h);
  } else {
    s.widget->setGeometry(Pixels(s.left), Pixels(s.top), Pixels(s.width), Pixels(s.height));
  }
  // Runs after setGeometry, since the image has to follow the size the widget has just been given.
  if (FormAccess::KindOf(c) == Control::Kind::PictureBox) FitImage(s);
}

void PlaceAligned(Form& form) {
  for (Control* c : FormAccess::Impl(form).controls)
    if (StateOf(*c).align != vbAlignNone) PlaceWidget(*c);
}

// Climbs from the widget itself through its parents to the nearest one that CreateState marked, so
// a child widget inside a control resolves to that control. Null when no ancestor carries the
// mark.
Control* ControlOfWidget(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property("rtControl");
    if (v.isValid()) return reinterpret_cast<Control*>(v.value<quintptr>());
  }
  return nullptr;
}

// Builds fresh default state and the widget for the control's kind, then ties the two together.
// The signal connections use the state's guard as context, so they end when that state is
// destroyed and cannot fire into a dead one.
void FormAccess::CreateState(Control& c, QWidget* parent) {
  c.impl_ = std::make_unique<ControlImpl>();
  ControlImpl& s = *c.impl_;
  QWidget* w = nullptr;
  switch (c.kind_) {
    case Control::Kind::PictureBox:
      w = NewPictureWidget(c, parent);
      w->setFocusPolicy(Qt::StrongFocus);
      s.back = vbButtonFace;
      break;
    case Control::Kind::Label:
      w = NewLabelWidget(c, parent);
      s.back = vbButtonFace;
      s.borderStyle = vbBSNone;
      break;
    case Control::Kind::CommandButton: {
      auto* b = static_cast<QPushButton*>(NewCommandButtonWidget(c, parent));
      // In a dialog Qt makes push buttons auto-default, and focus alone would then make one the
      // default; here only SetDefault decides.
      b->setAutoDefault(false);
      // Click is looked up at each press, so a handler may be assigned or replaced after the
      // widget exists.
      QObject::connect(b, &QPushButton::clicked, &s.guard, [&c] {
        auto& button = static_cast<CommandButton&>(c);
        if (button.Click) button.Click();
      });
      w = b;
      break;
    }
    case Control::Kind::CheckBox: {
      auto* b = static_cast<QCheckBox*>(NewCheckBoxWidget(c, parent));
      b->setAutoFillBackground(true);
      // toggled fires for every real change, by the user or by code, and never for a
      // value set again: exactly when the run time raises Click.
      QObject::connect(b, &QCheckBox::toggled, &s.guard, [&c](bool on) {
        // Stored before Click runs, so the handler reads the new value. While the form is being
        // designed the value still changes, but no Click is raised.
        StateOf(c).value = on ? vbChecked : vbUnchecked;
        auto& box = static_cast<CheckBox&>(c);
        if (box.Click && !FormAccess::Impl(c.Parent()).designing) box.Click();
      });
      w = b;
      break;
    }
  }
  // The address travels as a quintptr; ControlOfWidget must read it back as the same type.
  w->setProperty("rtControl", QVariant::fromValue(reinterpret_cast<quintptr>(&c)));
  w->installEventFilter(NewDragFilter(c, &s.guard));
  w->setFont(ToQFont(s.font));
  s.widget = w;
  // Labels go beneath their sibling widgets, whatever order the controls are created in.
  if (c.kind_ == Control::Kind::Label) w->lower();
  w->show();
}

}  // namespace rt::detail

namespace rt {

using detail::ControlImpl;
using detail::FormAccess;
using detail::Pixels;

// ---- Control ----

Control::Control(Form& form, Kind kind, std::string name, int index, Control* container)
    : form_(form), kind_(kind), name_(std::move(name)), index_(index), container_(container) {
  // Runs before the derived constructor's body, so registering may rely on the fields set above
  // but not on anything of the derived class.
  FormAccess::Register(form, this);
}

Control::~Control() = default;

// The accessors below reach their state through here: Touch deals with the form first, and impl_
// must be set by the time it returns.
ControlImpl& Control::impl() const {
  detail::Touch(form_);
  return *impl_;
}

int Control::Left() const { return impl().left; }
int Control::Top() const { return impl().top; }
int Control::Width() const { return impl().width; }
int Control::Height() const { return impl().height; }
namespace {
// Placing a dragged control by code ends its drag: the place it was grabbed at is gone.
void Reposition(Control& c) {
  detail::EndDragFrom(c);
  detail::PlaceWidget(c);
}
}  // namespace

// On a bottom-aligned control the new left, like a new top or width, is replaced at once by
// PlaceWidget; only SetHeight has a lasting effect.
void Control::SetLeft(int twips) {
  impl().left = twips;
  Reposition(*this);
}
void Control::SetTop(int twips) {
  impl().top = twips;
  Reposition(*this);
}
void Control::SetWidth(int twips) {
  impl().width = twips;
  Reposition(*this);
}
void Control::SetHeight(int twips) {
  impl().height = twips;
  Reposition(*this);
}
// Stores both coordinates before placing, so the widget never shows at the new left with the old
// top.
void Control::Move(int left, int top) {
  impl().left = left;
  impl().top = top;
  Reposition(*this);
}

bool Control::Visible() const { return impl().visible; }
void Control::SetVisible(bool visible) {
  ControlImpl& s = impl();
  // Read before hiding, because Qt moves the focus away as the widget disappears. Focus on a
  // widget inside this one counts too.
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

void Control::SetBackColor(Color color) {
  ControlImpl& s = impl();
  s.back = color;
  if (kind_ == Kind::PictureBox) {
    // A new background colour clears the drawing, as Cls does.
    s.image = detail::BlankImage(s, s.widget->devicePixelRatioF());
    s.currentX = s.currentY = 0;
  } else if (kind_ == Kind::CheckBox || kind_ == Kind::CommandButton) {
    // Starts from the current palette so the other roles keep their colours.
    QPalette pal = s.widget->palette();
    pal.setColor(QPalette::Window, detail::ToQColor(color));
    pal.setColor(QPalette::Button, detail::ToQColor(color));
    s.widget->setPalette(pal);
  }
  s.widget->update();
}
void Control::SetForeColor(Color color) {
  impl().fore = color;
  impl().widget->update();
}
void Control::SetFont(const rt::Font& font) {
  impl().font = font;
  impl().widget->setFont(detail::ToQFont(font));
  impl().widget->update();
}

// Works among widgets of the same parent; any position but vbBringToFront sends the control to the
// back.
void Control::ZOrder(ZOrderPosition position) {
  ControlImpl& s = impl();
  if (position == vbBringToFront) s.widget->raise();
  else s.widget->lower();
}

// ---- PictureBox ----

PictureBox::PictureBox(Form& form, std::string name, int index, Control* container)
    : Control(form, Kind::PictureBox, std::move(name), index, container) {}

void PictureBox::SetBorderStyle(BorderStyleValue style) {
  impl().borderStyle = style;
  detail::PlaceWidget(*this);
}
// Going back to no alignment keeps the place and width last worked out for the bottom edge, not
// those set before.
void PictureBox::SetAlign(AlignValue align) {
  impl().align = align;
  detail::PlaceWidget(*this);
}
void PictureBox::SetAutoSize(bool on) { impl().autoSize = on; }

// ---- Label, CommandButton, CheckBox ----

Label::Label(Form& form, std::string name, int index, Control* container)
    : Control(form, Kind::Label, std::move(name), index, container) {}
const std::string& Label::Caption() const { return impl().caption; }
void Label::SetCaption(std::string caption) {
  // The clock sets the same text at every tick: a screen reader would hear each one.
  if (impl().caption == caption) return;
  impl().caption = std::move(caption);
  impl().widget->update();
  // Comes after the caption is stored, as the call is handed only the control and not the text.
  detail::AccessibleCaptionChanged(*this);
}
void Label::SetAlignment(AlignmentValue alignment) {
  impl().alignment = alignment;
  impl().widget->update();
}
void Label::SetBorderStyle(BorderStyleValue style) {
  impl().borderStyle = style;
  impl().widget->update();
}
void Label::SetBackStyle(BackStyleValue style) {
  impl().backStyle = style;
  impl().widget->update();
}

const std::string& Button::Caption() const { return impl().caption; }
void Button::SetCaption(std::string caption) {
  impl().caption = std::move(caption);
  static_cast<QAbstractButton*>(impl().widget)->setText(QString::fromStdString(impl().caption));
}

CommandButton::CommandButton(Form& form, std::string name, int index, Control* container)
    : Button(form, Kind::CommandButton, std::move(name), index, container) {}
bool CommandButton::Default() const { return impl().isDefault; }
void CommandButton::SetDefault(bool on) {
  impl().isDefault = on;
  static_cast<QPushButton*>(impl().widget)->setDefault(on);
}
bool CommandButton::Cancel() const { return impl().isCancel; }
void CommandButton::SetCancel(bool on) { impl().isCancel = on; }
void Control::SetFocus() { impl().widget->setFocus(Qt::OtherFocusReason); }

CheckBox::CheckBox(Form& form, std::string name, int index, Control* container)
    : Button(form, Kind::CheckBox, std::move(name), index, container) {}
CheckBoxValue CheckBox::Value() const { return impl().value; }
// Click runs inside setChecked, before this returns. Checking a box that is already checked raises
// nothing, and any value but vbChecked counts as unchecked.
void CheckBox::SetValue(CheckBoxValue value) {
  // The toggled connection stores the value and raises Click, only on a real change.
  static_cast<QCheckBox*>(impl().widget)->setChecked(value == vbChecked);
  impl().value = value == vbChecked ? vbChecked : vbUnchecked;
}

}  // namespace rt
