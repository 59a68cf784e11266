// The launch benchmark's yardstick: the least a Qt Widgets program does to paint one window.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace {
class Bare final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0xC0FFFF)); }
};
}  // namespace

// Arguments: left, top, width and height of the window's client area, in pixels.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 5) return 2;
  Bare window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.setFixedSize(std::atoi(argv[3]), std::atoi(argv[4]));
  window.move(std::atoi(argv[1]), std::atoi(argv[2]));
  window.show();
  return QApplication::exec();
}
