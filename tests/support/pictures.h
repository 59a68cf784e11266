// What the picture tests and benchmarks share: a started game to load pictures into, what its
// cells show, and pictures made to order.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include "tests/support/harness.h"
#include "tests/support/started_game.h"

// A cell of the board and of the preview, in twips and in pixels at 15 twips a pixel.
inline constexpr int CellTwips = frmPicturePuzzle::CellSize;
inline constexpr int CellPixels = CellTwips / 15;

// Every picture in tests/data is 64 x 64 pixels: the sixteen cells of CellColour, 16 pixels a
// side, in one file format or variant each.
inline constexpr int FixtureSide = 64;
QString Fixture(const QString& name);

// A bitmap as the game keeps it: a 54-byte header, then 24-bit rows padded to four bytes.
inline constexpr int BitmapHeader = 14 + 40;
qint64 KeptBitmapSize(qint64 w, qint64 h);

// The main window started, with a program folder of its own to write pictures into.
class PictureTest : public StartedGame {
 protected:
  QString InApp(const QString& name) const { return game.appDir.filePath(name); }
  // The main window's own load, as the dialog (keep) or the start-up (not kept) runs it.
  bool Load(const QString& path, bool keep = false) {
    return PuzzleTestAccess::LoadPuzzlePicture(f, path.toStdString(), keep);
  }
};

// The colour at the centre of preview cell k, or of tile t wherever it stands.
QColor CellCentre(frmPicturePuzzle& f, int k);
QColor TileCentre(frmPicturePuzzle& f, int t);

// How far apart two colours are: the largest difference in any one channel, alpha included,
// so "within n" means no channel is more than n levels off. Two pictures compare pixel by
// pixel, their worst pixel; pictures of different sizes are 256 apart.
int Distance(QColor a, QColor b);
int Distance(const QImage& a, const QImage& b);

// A picture of one colour, w x h pixels.
void WriteSolid(const QString& path, int w, int h, QColor colour, const char* format = "BMP");

// Photo-like pixels: light that ramps smoothly across (red) and down (green), grain on every
// channel, and the hard edges of diagonal bands of blocks in blue, so that the picture
// compresses and scales as a camera's does. The same look gives the same pixels.
struct PhotoLook {
  quint32 seed = 42;
  int grain = 12;       // each pixel off by up to this many levels either way
  QSize block{97, 89};  // the blocks that make the edges
  int blue = 128;       // the first band's blue; band b is b * bandStep bluer
  int bands = 7;
  int bandStep = 12;
};
QImage PhotoLike(QSize size, const PhotoLook& look = {});
