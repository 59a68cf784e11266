// Inside the runtime: the area-averaged cut of a picture's pixels, on the calling thread.
#pragma once

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>

namespace rt::detail {

// Rows that are not in memory, read a band at a time as they are needed.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Reads rows [first, first + count), counted from the top, of columns [left, left + width)
  // into a buffer of the source's own, which holds them until the next read; returns where the
  // first row's first pixel starts and sets the stride between rows. Raises Error 481 when
  // they cannot be read whole.
  virtual const std::uint8_t* Read(int first, int count, int left, int width,
                                   std::ptrdiff_t& stride) const = 0;
  // How many rows of that width one read takes: eight at least.
  virtual int BandRows(int width) const = 0;
};

// Rows of pixels as they lie in memory, or as a source reads them: 32-bit words in Qt's RGB32 or
// premultiplied ARGB32 byte order (blue first), or 24-bit triples as a bitmap file stores them
// (blue first too). The stride is negative when the rows are stored bottom-up.
struct PixelRows {
  enum class Layout { Bgra32, Bgr24 };
  const std::uint8_t* top = nullptr;  // the first byte of the top row
  std::ptrdiff_t stride = 0;
  int width = 0, height = 0;
  Layout layout = Layout::Bgra32;
  bool opaque = true;
  const RowSource* source = nullptr;  // where the rows come from when `top` is null
};

// Averages the whole pixels of `from` onto a grid of `size` pixels, each grid pixel the mean
// of the area it covers, and returns the part of the grid that `part` names (RGB32 when the
// rows are opaque, premultiplied ARGB32 otherwise). No thread is ever asked for: Qt's smooth
// scaling hands its work to a pool and waits, forever if no thread can be created. Raises
// std::bad_alloc when memory runs out, and what the row source raises.
QImage AreaAverage(const PixelRows& rows, const QRect& from, const QSize& size, const QRect& part);

}  // namespace rt::detail
