// Area averaging in fixed point: every source pixel weighs what it covers of a grid pixel.
#include "runtime/cut.h"

#include <algorithm>
#include <new>
#include <vector>

namespace rt::detail {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are read byte by byte, blue first");

namespace {

// Each axis's weights sum to exactly 2^24, so a solid colour comes out exactly, and a grid
// pixel may cover up to 2^24 source pixels before a weight rounds to nothing.
constexpr int WeightBits = 24;
constexpr std::uint32_t WeightOne = 1u << WeightBits;

struct Taps {
  std::vector<int> first;            // per grid pixel: the first source pixel it covers
  std::vector<int> count;            // and how many
  std::vector<std::size_t> at;       // where its weights start in `weight`
  std::vector<std::uint32_t> weight;
};

// Grid pixels [from, to) of m over n source pixels: grid pixel i covers [i n, (i + 1) n) in
// units of 1/m of a source pixel, source pixel j covers [j m, (j + 1) m).
Taps Weights(int n, int m, int from, int to) {
  Taps t;
  const int cells = to - from;
  t.first.resize(cells);
  t.count.resize(cells);
  t.at.resize(cells);
  t.weight.reserve(std::size_t((long long)cells * n / m) + 2 * std::size_t(cells) + 1);
  for (int i = from; i < to; ++i) {
    const long long a = (long long)i * n, b = a + n;
    const int j0 = int(a / m), j1 = int((b - 1) / m);
    const std::size_t at = t.weight.size();
    t.first[i - from] = j0;
    t.count[i - from] = j1 - j0 + 1;
    t.at[i - from] = at;
    std::uint32_t sum = 0;
    std::size_t biggest = at;
    for (int j = j0; j <= j1; ++j) {
      const long long overlap = std::min(b, (long long)(j + 1) * m) - std::max(a, (long long)j * m);
      const auto w = std::uint32_t((unsigned long long)overlap * WeightOne / (unsigned long long)n);
      t.weight.push_back(w);
      sum += w;
      if (w > t.weight[biggest]) biggest = t.weight.size() - 1;
    }
    t.weight[biggest] += WeightOne - sum;  // what the flooring lost goes where it shows least
  }
  return t;
}

}  // namespace

QImage AreaAverage(const PixelRows& rows, const QRect& from, const QSize& size, const QRect& part) {
  const QRect grid = part & QRect(QPoint(0, 0), size);
  const QRect source = from & QRect(0, 0, rows.width, rows.height);
  if (grid.isEmpty() || source != from || source.isEmpty()) return QImage();
  const bool rgb24 = rows.layout == PixelRows::Layout::Bgr24;
  const int bpp = rgb24 ? 3 : 4;
  const bool opaque = rgb24 || rows.opaque;
  QImage out(grid.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) throw std::bad_alloc();

  const Taps tx = Weights(source.width(), size.width(), grid.left(), grid.right() + 1);
  const Taps ty = Weights(source.height(), size.height(), grid.top(), grid.bottom() + 1);
  // One grid row at a time: first down the source rows it covers, column by column, which
  // runs over contiguous bytes; then across.
  const std::size_t bytes = std::size_t(source.width()) * bpp;
  std::vector<std::uint32_t> column(bytes);
  const std::uint8_t* left = rows.top + std::ptrdiff_t(source.left()) * bpp;
  for (int gy = 0; gy < grid.height(); ++gy) {
    std::fill(column.begin(), column.end(), 0u);
    for (int k = 0; k < ty.count[gy]; ++k) {
      const std::uint32_t w = ty.weight[ty.at[gy] + k];
      const std::uint8_t* line = left + std::ptrdiff_t(source.top() + ty.first[gy] + k) * rows.stride;
      std::uint32_t* c = column.data();
      for (std::size_t b = 0; b < bytes; ++b) c[b] += w * line[b];
    }
    auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(gy));
    for (int gx = 0; gx < grid.width(); ++gx) {
      unsigned long long sum[4] = {};
      const std::uint32_t* c = column.data() + std::size_t(tx.first[gx]) * bpp;
      const std::uint32_t* w = tx.weight.data() + tx.at[gx];
      for (int k = 0; k < tx.count[gx]; ++k, c += bpp)
        for (int ch = 0; ch < bpp; ++ch) sum[ch] += (unsigned long long)w[k] * c[ch];
      constexpr unsigned long long half = 1ull << (2 * WeightBits - 1);
      auto v = [&](int ch) { return std::uint32_t((sum[ch] + half) >> (2 * WeightBits)); };
      const std::uint32_t alpha = opaque ? 0xFFu : v(3);
      dst[gx] = alpha << 24 | v(2) << 16 | v(1) << 8 | v(0);
    }
  }
  return out;
}

}  // namespace rt::detail
