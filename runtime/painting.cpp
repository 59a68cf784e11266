// Painting: colours and fonts at the edge, the picture box's persistent drawing, the label's text.
#include "runtime/forms.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <vector>

#include "runtime/internal/detail.h"

namespace rt::detail {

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

namespace {

// Four filled strips, not a stroked rectangle: a pen centred on the edge would put half of
// the top and left lines outside the widget at any device ratio above one.
void DrawBorder(QPainter& p, const QRect& r) {
  const int w = r.width(), h = r.height();
  p.fillRect(QRect(r.left(), r.top(), w, 1), Qt::black);
  p.fillRect(QRect(r.left(), r.bottom(), w, 1), Qt::black);
  p.fillRect(QRect(r.left(), r.top(), 1, h), Qt::black);
  p.fillRect(QRect(r.right(), r.top(), 1, h), Qt::black);
}

// A fixed-single border is one pixel inside the outer size, on every side.
int BorderOf(const ControlImpl& s) { return s.borderStyle == vbFixedSingle ? 1 : 0; }

// What the border leaves, which a picture box's persistent drawing covers.
QSize InnerSize(const ControlImpl& s) {
  const int b = BorderOf(s);
  return QSize(std::max(0, Pixels(s.width) - 2 * b), std::max(0, Pixels(s.height) - 2 * b));
}

// A control drawn from its state, and not at all once the state is gone with an unload.
class ControlWidget : public QWidget {
 public:
  ControlWidget(Control& c, QWidget* parent) : QWidget(parent), control_(c) {}

 protected:
  virtual void Paint(QPainter& p, const ControlImpl& s) = 0;

 private:
  void paintEvent(QPaintEvent*) final {
    if (const ControlImpl* s = FormAccess::State(control_)) {
      QPainter p(this);
      Paint(p, *s);
    }
  }
  Control& control_;
};

class PictureWidget final : public ControlWidget {
 public:
  using ControlWidget::ControlWidget;

 protected:
  void Paint(QPainter& p, const ControlImpl& s) override {
    const int b = BorderOf(s);
    p.fillRect(rect(), ToQColor(s.back));
    if (!s.image.isNull()) p.drawImage(QPoint(b, b), s.image);
    if (b) DrawBorder(p, rect());
    if (FocusMarked(this)) DrawFocusMark(p, rect().adjusted(b, b, -b, -b));
  }
};

// A button follows the desktop's theme; its focus mark is drawn in the theme's button text,
// which the theme makes stand out from the button's face.
class CommandButtonWidget final : public QPushButton {
 public:
  explicit CommandButtonWidget(QWidget* parent) : QPushButton(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPushButton::paintEvent(e);
    if (!FocusMarked(this)) return;
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::ButtonText), 1));
    p.drawRect(rect().adjusted(3, 3, -4, -4));
  }
};

// A check box on a background of fixed colour: its caption, its box and the box's outline
// take colours fixed to match, as the classic desktop drew them, not the theme's, which may be
// light text for a dark window.
class CheckBoxWidget final : public QCheckBox {
 public:
  CheckBoxWidget(Control& c, QWidget* parent) : QCheckBox(parent), control_(c) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ControlImpl* s = FormAccess::State(control_);
    if (!s) return;
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QColor back = ToQColor(s->back), fore = ToQColor(s->fore);
    option.palette.setColor(QPalette::WindowText, fore);
    option.palette.setColor(QPalette::Text, fore);
    option.palette.setColor(QPalette::Base, ToQColor(vbWindowBackground));
    // The style darkens the window's colour a little for the box's outline: from a colour
    // halfway to the text, the outline stands out from the background by 3:1 at least.
    option.palette.setColor(QPalette::Window,
                            QColor((back.red() + fore.red()) / 2, (back.green() + fore.green()) / 2,
                                   (back.blue() + fore.blue()) / 2));
    p.drawControl(QStyle::CE_CheckBox, option);
    if (FocusMarked(this)) {
      p.setPen(QPen(fore, 1));
      p.drawRect(style()
                     ->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, this)
                     .adjusted(0, 0, -1, -1));
    }
  }

 private:
  Control& control_;
};

class LabelWidget final : public ControlWidget {
 public:
  using ControlWidget::ControlWidget;

 protected:
  void Paint(QPainter& p, const ControlImpl& s) override {
    if (s.backStyle == vbOpaque) p.fillRect(rect(), ToQColor(s.back));
    const int b = BorderOf(s);
    if (b) DrawBorder(p, rect());
    const Qt::Alignment h = s.alignment == vbRightJustify ? Qt::AlignRight
                            : s.alignment == vbCenter     ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    p.setFont(ToQFont(s.font));
    p.setPen(ToQColor(s.fore));
    p.drawText(rect().adjusted(b, b, -b, -b), h | Qt::AlignTop | Qt::TextWordWrap,
               WithoutAccessKey(s.caption));
  }
};

}  // namespace

QWidget* NewPictureWidget(Control& c, QWidget* parent) { return new PictureWidget(c, parent); }
QWidget* NewCommandButtonWidget(Control&, QWidget* parent) {
  return new CommandButtonWidget(parent);
}
QWidget* NewCheckBoxWidget(Control& c, QWidget* parent) { return new CheckBoxWidget(c, parent); }
QWidget* NewLabelWidget(Control& c, QWidget* parent) { return new LabelWidget(c, parent); }
bool IsLabelWidget(const QObject* o) { return dynamic_cast<const LabelWidget*>(o); }
bool IsPictureWidget(const QObject* o) { return dynamic_cast<const PictureWidget*>(o); }

namespace {

// Rounded up: at a fractional ratio a drawing one device pixel short leaves a line of the
// background between it and the right or bottom border.
QSize DeviceSize(QSize size, double dpr) {
  return QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
}

}  // namespace

QImage BlankImage(const ControlImpl& s, double dpr) {
  QImage img(DeviceSize(InnerSize(s), dpr), QImage::Format_ARGB32_Premultiplied);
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
  if (!s.image.isNull() && s.image.size() == DeviceSize(InnerSize(s), dpr) &&
      s.image.devicePixelRatio() == dpr)
    return;  // a move, not a resize
  QImage fresh = BlankImage(s, dpr);
  if (!s.image.isNull() && !fresh.isNull()) {
    QPainter p(&fresh);
    p.drawImage(QPointF(0, 0), s.image);
  }
  s.image = fresh;
}

}  // namespace rt::detail

namespace rt {

using detail::ControlImpl;

namespace {

struct Batch {
  std::map<ControlImpl*, QImage> drawings;  // the copies drawn into, by box
  std::vector<rt::Picture> pictures;        // what was drawn from
};
Batch* batch = nullptr;

// Where a drawing of this box goes: its own persistent drawing, or the batch's copy of it.
QImage& Target(ControlImpl& s, const rt::Picture& from) {
  if (!batch) return s.image;
  batch->pictures.push_back(from);
  auto [at, fresh] = batch->drawings.try_emplace(&s, s.image);
  if (fresh) at->second.detach();
  return at->second;
}
void Changed(ControlImpl& s) {
  if (!batch) s.widget->update();
}

}  // namespace

PaintBatch::PaintBatch() {
  if (batch) throw std::logic_error("one PaintBatch at a time");
  batch = new Batch;
}

PaintBatch::~PaintBatch() {
  delete batch;
  batch = nullptr;
}

void PaintBatch::Commit() {
  for (const rt::Picture& p : batch->pictures)
    if (!detail::PictureAccess::StillWhole(p)) throw Error(errInvalidPicture, "Invalid picture");
  for (auto& [s, image] : batch->drawings) {
    s->image = std::move(image);
    s->widget->update();
  }
  // Drawing after the commit lands at once, as without a batch.
  delete batch;
  batch = nullptr;
}

void PictureBox::SetPicture(const rt::Picture& picture) {
  ControlImpl& s = impl();
  s.picture = picture;
  const QImage* img = detail::PictureAccess::Image(picture);
  if (s.autoSize && img) {
    const QSizeF size = img->deviceIndependentSize();
    const int b = 2 * detail::BorderOf(s);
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
  QImage& target = Target(s, picture);
  if (!target.isNull()) {
    QPainter p(&target);
    p.drawImage(QPointF(x1 / double(TwipsPerPixel), y1 / double(TwipsPerPixel)), *img);
  }
  Changed(s);
}

void PictureBox::PaintPicture(const rt::Picture& picture, double x1, double y1, double w1,
                              double h1, double x2, double y2, double w2, double h2) {
  ControlImpl& s = impl();
  if (picture.IsEmpty()) throw Error(errInvalidPicture, "Invalid picture");
  if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0) return;
  detail::PixelRows rows = detail::PictureAccess::Rows(picture);
  QImage converted;
  if (!rows.top && !rows.source) {
    const QImage* img = detail::PictureAccess::Image(picture);
    if (!img) throw Error(errInvalidPicture, "Invalid picture");
    converted = img->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull()) throw std::bad_alloc();
    rows = {converted.constBits(), converted.bytesPerLine(),          converted.width(),
            converted.height(),    detail::PixelRows::Layout::Bgra32, false};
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
  QImage& drawing = Target(s, picture);
  if (devTarget.isEmpty() || drawing.isNull()) return;
  // Area-averaged scaling of the whole pixels the rectangle touches, placed where they fall
  // and clipped to what it covers: a large photo cut small stays smooth, a tiny one exact.
  const QRect whole = inside.toAlignedRect() & QRect(0, 0, rows.width, rows.height);
  const QRect devWhole =
      device(QRectF(dst.x() + (whole.x() - src.x()) * sx, dst.y() + (whole.y() - src.y()) * sy,
                    whole.width() * sx, whole.height() * sy));
  if (devWhole.isEmpty()) return;
  // Only what shows is computed, read straight from the picture's rows.
  const QRect shown = devTarget & devWhole & drawing.rect();
  if (shown.isEmpty()) return;
  const QImage piece =
      detail::AreaAverage(rows, whole, devWhole.size(), shown.translated(-devWhole.topLeft()));
  if (piece.isNull()) return;
  {
    QPainter p(&drawing);
    p.resetTransform();
    p.scale(1.0 / dpr, 1.0 / dpr);
    p.drawImage(shown.topLeft(), piece);
  }
  Changed(s);
}

}  // namespace rt
