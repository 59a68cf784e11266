// Inside the runtime: the area-averaged cut of a picture's pixels, on the calling thread.
#pragma once

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>

namespace rt::detail {

// Rows of pixels as they lie in memory: 32-bit words in Qt's RGB32 or premultiplied ARGB32
// byte order (blue first), or 24-bit triples as a bitmap file stores them (blue first too).
// The stride is negative when the rows are stored bottom-up.
struct PixelRows {
  enum class Layout { Bgra32, Bgr24 };
  const std::uint8_t* top = nullptr;  // the first byte of the top row
  std::ptrdiff_t stride = 0;
  int width = 0, height = 0;
  Layout layout = Layout::Bgra32;
  bool opaque = true;
};

// Averages the whole pixels of `from` onto a grid of `size` pixels, each grid pixel the mean
// of the area it covers, and returns the part of the grid that `part` names (RGB32 when the
// rows are opaque, premultiplied ARGB32 otherwise). No thread is ever asked for: Qt's smooth
// scaling hands its work to a pool and waits, forever if no thread can be created. Raises
// std::bad_alloc when memory runs out.
QImage AreaAverage(const PixelRows& rows, const QRect& from, const QSize& size, const QRect& part);

}  // namespace rt::detail
