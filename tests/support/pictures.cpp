// What the picture tests and benchmarks share.
#include "tests/support/pictures.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>

QString Fixture(const QString& name) { return QStringLiteral(TAVRO_TEST_DATA) + "/" + name; }

// Adding 3 and clearing the low two bits rounds a row up to four bytes: 5 pixels take 15 bytes,
// stored as 16. The 64-bit mask keeps the high bits of large widths.
qint64 KeptBitmapSize(qint64 w, qint64 h) { return BitmapHeader + ((w * 3 + 3) & ~qint64(3)) * h; }

QColor CellCentre(frmPicturePuzzle& f, int k) {
  return GrabClient(f).pixelColor(CenterOf(f.picImageShow(k)));
}

QColor TileCentre(frmPicturePuzzle& f, int t) {
  return GrabClient(f).pixelColor(CenterOf(f.picImage(t)));
}

int Distance(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
}

int Distance(const QImage& a, const QImage& b) {
  // 256 is one more than two channels can differ, so no tolerance up to 255 accepts a wrong size.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      worst = std::max(worst,
                       Distance(QColor::fromRgba(a.pixel(x, y)), QColor::fromRgba(b.pixel(x, y))));
  return worst;
}

void WriteSolid(const QString& path, int w, int h, QColor colour, const char* format) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  image.save(path, format);
}

QImage PhotoLike(QSize size, const PhotoLook& look) {
  const int w = size.width(), h = size.height();
  QImage image(size, QImage::Format_RGB32);
  QRandomGenerator noise(look.seed);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // A grain of 12 draws 0 to 23 and shifts it to -12 to 11. One draw serves all three
      // channels, and the row by row order makes a seed repeatable.
      const int grain = look.grain ? int(noise.bounded(2u * quint32(look.grain))) - look.grain : 0;
      // With the default look, x = 200 and y = 100 fall in block 2 + 1 = 3, so blue is 128 + 3 *
      // 12 = 164 before grain.
      const int band = (x / look.block.width() + y / look.block.height()) % look.bands;
      line[x] = qRgb(qBound(0, int(qint64(x) * 255 / w) + grain, 255),
                     qBound(0, int(qint64(y) * 255 / h) + grain, 255),
                     qBound(0, look.blue + band * look.bandStep + grain, 255));
    }
  }
  return image;
}
