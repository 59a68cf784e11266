// The launch benchmark's yardstick: the least a Qt Widgets program does to paint one window.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <utility>

namespace {
class Bare final : public QWidget {
 public:
  explicit Bare(QString text) : text_(std::move(text)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xC0FFFF));
    if (!text_.isEmpty()) p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};
}  // namespace

// Arguments: left, top, width and height of the window's client area, in pixels, and a line
// of text to draw in the default font: the least a window that shows any words pays (the font
// configuration read, a font matched and its glyphs drawn).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 5 && argc != 6) return 2;
  Bare window(argc == 6 ? QString::fromLocal8Bit(argv[5]) : QString());
  window.setWindowTitle(QStringLiteral("Bare"));
  window.setFixedSize(std::atoi(argv[3]), std::atoi(argv[4]));
  window.move(std::atoi(argv[1]), std::atoi(argv[2]));
  window.show();
  return QApplication::exec();
}
