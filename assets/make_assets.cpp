// Draws the program's own pictures: the default puzzle picture, the globe icon and the About
// window's artwork and emblem. Run by make-assets.sh; its output is kept in this folder.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

QPainterPath Dove(double s) {
  // A dove in flight, facing right, drawn in a 100-unit box and scaled.
  QPainterPath body;
  body.moveTo(10, 58);
  body.cubicTo(25, 48, 45, 46, 62, 50);  // back
  body.cubicTo(72, 42, 82, 40, 90, 44);  // head
  body.lineTo(98, 46);                   // beak
  body.lineTo(90, 50);
  body.cubicTo(86, 58, 76, 64, 62, 66);  // breast
  body.cubicTo(45, 70, 28, 70, 18, 74);  // belly
  body.lineTo(2, 82);                    // tail
  body.lineTo(8, 70);
  body.lineTo(0, 68);
  body.closeSubpath();
  QPainterPath wing;
  wing.moveTo(40, 52);
  wing.cubicTo(38, 30, 30, 14, 14, 4);
  wing.cubicTo(36, 8, 56, 22, 64, 50);
  wing.closeSubpath();
  QPainterPath dove = body.united(wing);
  QTransform t;
  t.scale(s / 100, s / 100);
  return t.map(dove);
}

QImage DefaultPicture() {
  const int n = 600;
  QImage image(n, n, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, n);
  sky.setColorAt(0, QColor(40, 90, 170));
  sky.setColorAt(0.55, QColor(150, 200, 240));
  sky.setColorAt(1, QColor(250, 220, 170));
  p.fillRect(image.rect(), sky);
  QRadialGradient sun(QPointF(470, 130), 90);
  sun.setColorAt(0, QColor(255, 250, 210));
  sun.setColorAt(0.45, QColor(255, 225, 120));
  sun.setColorAt(1, QColor(255, 225, 120, 0));
  p.fillRect(image.rect(), sun);
  // Clouds, each a few overlapping discs.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 210));
  for (auto [cx, cy, r] :
       {std::tuple{120, 120, 34}, std::tuple{300, 210, 26}, std::tuple{90, 300, 22}}) {
    for (int i = -2; i <= 2; ++i)
      p.drawEllipse(QPointF(cx + i * r * 0.8, cy + std::abs(i) * 5), r, r * 0.8);
  }
  // Hills and an olive tree at the bottom; a hill is a curve from edge to edge, filled down.
  auto hill = [&](QPointF from, QPointF c1, QPointF c2, QPointF to, QColor colour) {
    QPainterPath path(from);
    path.cubicTo(c1, c2, to);
    path.lineTo(n, n);
    path.lineTo(0, n);
    p.setBrush(colour);
    p.drawPath(path);
  };
  hill({0, 460}, {150, 400}, {300, 470}, {600, 420}, QColor(110, 150, 90));
  hill({0, 540}, {200, 480}, {380, 560}, {600, 500}, QColor(70, 120, 60));
  p.setBrush(QColor(90, 60, 35));
  p.drawRect(QRectF(78, 450, 14, 70));
  p.setBrush(QColor(60, 100, 50));
  p.drawEllipse(QPointF(85, 440), 48, 34);
  // The dove, white with a soft grey shadow, an olive twig in its beak.
  const QPainterPath dove = Dove(360);
  p.translate(130, 150);
  p.setBrush(QColor(0, 0, 40, 50));
  p.drawPath(dove.translated(8, 10));
  p.setBrush(QColor(252, 252, 250));
  p.setPen(QPen(QColor(120, 130, 150), 2));
  p.drawPath(dove);
  p.setPen(QPen(QColor(70, 110, 40), 3));
  p.drawLine(QPointF(350, 166), QPointF(380, 190));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 140, 50));
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(358 + i * 9, 178 + i * 6), 7, 3.5);
  p.setBrush(QColor(30, 30, 30));
  p.drawEllipse(QPointF(318, 165), 4, 4);
  return image;
}

// A globe showing the Americas: blue oceans, green land, a black outline, clear outside.
// Drawn in a 32-unit box; both continents are outlines in that box.
const QRectF GlobeDisc(1, 1, 30, 30);
const std::vector<QPointF> GlobeNorth = {{4, 6},   {10, 3},  {18, 4}, {21, 7}, {17, 10},
                                         {15, 14}, {12, 16}, {9, 13}, {6, 11}, {3, 10}};
const std::vector<QPointF> GlobeSouth = {{13, 16}, {16, 17}, {21, 19}, {22, 22}, {19, 26},
                                         {16, 30}, {14, 29}, {14, 24}, {12, 20}};

QPolygonF Scaled(const std::vector<QPointF>& points, double s) {
  QPolygonF out;
  for (QPointF p : points) out << p * s;
  return out;
}

// Up to 32 pixels: the classic sixteen-colour look, each pixel placed.
QImage ClassicGlobe(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, size > 16);
  const double s = size / 32.0;
  const QRectF disc(GlobeDisc.topLeft() * s, GlobeDisc.size() * s);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 255));
  p.drawEllipse(disc);
  QPainterPath clip;
  clip.addEllipse(disc);
  p.setClipPath(clip);
  p.setBrush(QColor(0, 160, 0));
  p.drawPolygon(Scaled(GlobeNorth, s));
  p.drawPolygon(Scaled(GlobeSouth, s));
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, size > 16 ? 1.5 : 1));
  p.drawEllipse(disc);
  p.end();
  // Sixteen colours, as icons of the classic desktop had them.
  QList<QRgb> palette = {
      qRgba(0, 0, 0, 0),   qRgb(0, 0, 0),     qRgb(0, 0, 255),     qRgb(0, 160, 0),
      qRgb(0, 0, 128),     qRgb(0, 96, 0),    qRgb(64, 64, 192),   qRgb(64, 128, 64),
      qRgb(128, 128, 128), qRgb(0, 80, 128),  qRgb(32, 32, 96),    qRgb(32, 64, 32),
      qRgb(96, 96, 255),   qRgb(96, 192, 96), qRgb(192, 192, 192), qRgb(255, 255, 255)};
  QImage indexed = image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
  return indexed;
}

// The colours of the large globe, shared with the scalable one.
const QColor OceanLight(70, 120, 255), OceanDark(0, 0, 190), LandLight(40, 190, 60),
    LandDark(0, 120, 0), Rim(10, 10, 40);

// From 48 pixels: the same globe, smooth, lit from the upper left.
QImage SmoothGlobe(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  QRadialGradient ocean(QPointF(11, 10), 22);
  ocean.setColorAt(0, OceanLight);
  ocean.setColorAt(1, OceanDark);
  p.setPen(Qt::NoPen);
  p.setBrush(ocean);
  p.drawEllipse(GlobeDisc);
  QPainterPath clip;
  clip.addEllipse(GlobeDisc);
  p.setClipPath(clip);
  QRadialGradient land(QPointF(11, 10), 22);
  land.setColorAt(0, LandLight);
  land.setColorAt(1, LandDark);
  p.setBrush(land);
  p.drawPolygon(Scaled(GlobeNorth, 1));
  p.drawPolygon(Scaled(GlobeSouth, 1));
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Rim, 1.0));
  p.drawEllipse(GlobeDisc);
  return image;
}

QImage Globe(int size) { return size <= 32 ? ClassicGlobe(size) : SmoothGlobe(size); }

// The smooth globe as SVG text, for desktops that scale icons themselves.
QByteArray GlobeSvg() {
  auto points = [](const std::vector<QPointF>& list) {
    QStringList out;
    for (QPointF p : list) out << QString("%1,%2").arg(p.x()).arg(p.y());
    return out.join(' ');
  };
  auto stops = [](QColor light, QColor dark) {
    return QString("<stop offset=\"0\" stop-color=\"%1\"/><stop offset=\"1\" stop-color=\"%2\"/>")
        .arg(light.name(), dark.name());
  };
  const QString c = QString::number(GlobeDisc.center().x()),
                r = QString::number(GlobeDisc.width() / 2);
  QString svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg +=
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 32 "
      "32\">\n";
  svg += "  <defs>\n";
  svg +=
      "    <radialGradient id=\"ocean\" gradientUnits=\"userSpaceOnUse\" cx=\"11\" cy=\"10\" "
      "r=\"22\">" +
      stops(OceanLight, OceanDark) + "</radialGradient>\n";
  svg +=
      "    <radialGradient id=\"land\" gradientUnits=\"userSpaceOnUse\" cx=\"11\" cy=\"10\" "
      "r=\"22\">" +
      stops(LandLight, LandDark) + "</radialGradient>\n";
  svg += "    <clipPath id=\"disc\"><circle cx=\"" + c + "\" cy=\"" + c + "\" r=\"" + r +
         "\"/></clipPath>\n";
  svg += "  </defs>\n";
  svg += "  <circle cx=\"" + c + "\" cy=\"" + c + "\" r=\"" + r + "\" fill=\"url(#ocean)\"/>\n";
  svg += "  <g clip-path=\"url(#disc)\" fill=\"url(#land)\">\n";
  svg += "    <polygon points=\"" + points(GlobeNorth) + "\"/>\n";
  svg += "    <polygon points=\"" + points(GlobeSouth) + "\"/>\n";
  svg += "  </g>\n";
  svg += "  <circle cx=\"" + c + "\" cy=\"" + c + "\" r=\"" + r + "\" fill=\"none\" stroke=\"" +
         Rim.name() + "\" stroke-width=\"1\"/>\n";
  svg += "</svg>\n";
  return svg.toUtf8();
}

// The About window's artwork: a little board of tiles with one gap, on a clear ground.
QImage Artwork() {
  QImage image(75, 73, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  const QColor faces[] = {QColor(230, 80, 60),  QColor(250, 190, 40), QColor(70, 170, 80),
                          QColor(60, 130, 220), QColor(150, 80, 200), QColor(240, 120, 170),
                          QColor(40, 180, 190), QColor(120, 100, 60)};
  int k = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      if (r == 2 && c == 2) continue;
      const QRect tile(4 + c * 23, 3 + r * 23, 21, 21);
      p.fillRect(tile, faces[k++]);
      p.setPen(QColor(40, 40, 40));
      p.drawRect(tile.adjusted(0, 0, -1, -1));
      p.setPen(QColor(255, 255, 255, 150));
      p.drawLine(tile.topLeft() + QPoint(1, 1), tile.topRight() + QPoint(-2, 1));
    }
  p.setPen(QPen(QColor(40, 40, 40), 1, Qt::DashLine));
  p.drawRect(QRect(50, 49, 20, 20));
  return image;
}

// The emblem of the players the program was made for: a shield with a puzzle piece.
QImage Emblem() {
  QImage image(57, 63, QImage::Format_RGB32);
  image.fill(QColor(192, 255, 255));  // the About window's light cyan
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shield;
  shield.moveTo(4, 4);
  shield.lineTo(53, 4);
  shield.lineTo(53, 30);
  shield.cubicTo(53, 46, 40, 55, 28.5, 60);
  shield.cubicTo(17, 55, 4, 46, 4, 30);
  shield.closeSubpath();
  p.setPen(QPen(QColor(0, 0, 128), 2));
  p.setBrush(QColor(0, 0, 255));
  p.drawPath(shield);
  QPainterPath piece;
  piece.addRect(16, 18, 24, 22);
  piece.addEllipse(QPointF(28, 17), 5, 5);
  piece.addEllipse(QPointF(41, 29), 5, 5);
  p.setPen(QPen(QColor(120, 80, 0), 1.5));
  p.setBrush(QColor(255, 210, 0));
  p.drawPath(piece.simplified());
  p.end();
  return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

}  // namespace

// The icon sizes come from the build's list, one argument each.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QList<int> sizes;
  for (const QString& argument : app.arguments().mid(1)) {
    bool ok = false;
    const int size = argument.toInt(&ok);
    if (!ok || size < 1 || size > 1024) {
      std::fprintf(stderr, "make_assets: '%s' is not an icon size\n", qPrintable(argument));
      return 2;
    }
    sizes << size;
  }
  if (sizes.isEmpty()) {
    std::fprintf(stderr, "usage: make_assets icon-size...\n");
    return 2;
  }
  DefaultPicture().save("Dove.jpg", "JPEG", 90);
  for (int size : sizes) Globe(size).save(QString("tavro-puzzle-%1.png").arg(size));
  QFile svg("tavro-puzzle.svg");
  if (!svg.open(QIODevice::WriteOnly) || svg.write(GlobeSvg()) < 0) return 1;
  Artwork().save("about-art.png");
  Emblem().save("about-emblem.bmp", "BMP");
  return 0;
}
