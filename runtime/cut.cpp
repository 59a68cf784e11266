// Area averaging in fixed point: every source pixel weighs what it covers of a grid pixel.
#include "runtime/internal/cut.h"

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
  std::vector<int> first;       // per grid pixel: the first source pixel it covers
  std::vector<int> count;       // and how many
  std::vector<std::size_t> at;  // where its weights start in `weight`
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
    for (int j = j0; j <= j1; ++j) {
      const long long overlap = std::min(b, (long long)(j + 1) * m) - std::max(a, (long long)j * m);
      const auto w = std::uint32_t((unsigned long long)overlap * WeightOne / (unsigned long long)n);
      t.weight.push_back(w);
      sum += w;
    }
    // What the flooring lost goes to the first, so that every pixel in between weighs the
    // same and the rows between the edges can be summed before one multiplication.
    t.weight[at] += WeightOne - sum;
  }
  return t;
}

// Across one grid row of column sums, each channel by its own weights.
template <int Bpp>
inline __attribute__((always_inline)) void Across(const std::uint32_t* column, const Taps& tx,
                                                  int width, bool opaque, std::uint32_t* dst) {
  constexpr unsigned long long half = 1ull << (2 * WeightBits - 1);
  for (int gx = 0; gx < width; ++gx) {
    unsigned long long sum[4] = {};
    const std::uint32_t* c = column + std::size_t(tx.first[gx]) * Bpp;
    const std::uint32_t* w = tx.weight.data() + tx.at[gx];
    for (int k = 0; k < tx.count[gx]; ++k, c += Bpp)
      for (int ch = 0; ch < Bpp; ++ch) sum[ch] += (unsigned long long)w[k] * c[ch];
    auto v = [&](int ch) { return std::uint32_t((sum[ch] + half) >> (2 * WeightBits)); };
    const std::uint32_t alpha = opaque ? 0xFFu : v(3);
    dst[gx] = alpha << 24 | v(2) << 16 | v(1) << 8 | v(0);
  }
}

}  // namespace

// Wider vectors where the processor has them: the loops are bound by adding and multiplying
// bytes, and SSE2 alone has no 32-bit multiply.
#if defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
QImage
AreaAverage(const PixelRows& rows, const QRect& from, const QSize& size, const QRect& part) {
  const QRect grid = part & QRect(QPoint(0, 0), size);
  const QRect source = from & QRect(0, 0, rows.width, rows.height);
  if (grid.isEmpty() || source != from || source.isEmpty() || (!rows.top && !rows.source))
    return QImage();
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
  std::vector<std::uint32_t> column(bytes), inner(bytes);
  // The rows at hand: all of them in memory, or the band last read from the source, which
  // the rows are asked for in order, top to bottom.
  int bandFirst = 0, bandEnd = source.height();
  const std::uint8_t* bandTop = nullptr;
  std::ptrdiff_t bandStride = rows.stride;
  if (rows.top)
    bandTop = rows.top + std::ptrdiff_t(source.left()) * bpp + source.top() * rows.stride;
  else bandEnd = 0;
  const int bandRows = rows.top ? source.height() : rows.source->BandRows(source.width());
  auto need = [&](int j, int n) {
    if (j >= bandFirst && j + n <= bandEnd) return;
    bandFirst = j;
    bandEnd = std::min(source.height(), j + bandRows);
    bandTop = rows.source->Read(source.top() + bandFirst, bandEnd - bandFirst, source.left(),
                                source.width(), bandStride);
  };
  auto line = [&](int j) { return bandTop + std::ptrdiff_t(j - bandFirst) * bandStride; };
  for (int gy = 0; gy < grid.height(); ++gy) {
    const int first = ty.first[gy], count = ty.count[gy];
    const std::uint32_t* w = ty.weight.data() + ty.at[gy];
    std::uint32_t* c = column.data();
    need(first, 1);
    const std::uint8_t* top = line(first);
    const std::uint32_t w0 = w[0];
    for (std::size_t b = 0; b < bytes; ++b) c[b] = w0 * top[b];
    // The rows in between weigh the same: added up first, multiplied once; eight rows at a
    // time, so the running sums are read and written an eighth as often.
    std::uint32_t* in = inner.data();
    const bool summed = count > 2;
    if (summed) {
      std::fill(inner.begin(), inner.end(), 0u);
      int k = 1;
      for (; k + 8 <= count - 1; k += 8) {
        need(first + k, 8);
        const std::uint8_t* l[8];
        for (int i = 0; i < 8; ++i) l[i] = line(first + k + i);
        for (std::size_t b = 0; b < bytes; ++b)
          in[b] += std::uint16_t(
              std::uint16_t(std::uint16_t(l[0][b] + l[1][b]) + std::uint16_t(l[2][b] + l[3][b])) +
              std::uint16_t(std::uint16_t(l[4][b] + l[5][b]) + std::uint16_t(l[6][b] + l[7][b])));
      }
      for (; k + 4 <= count - 1; k += 4) {
        need(first + k, 4);
        const std::uint8_t *l0 = line(first + k), *l1 = line(first + k + 1),
                           *l2 = line(first + k + 2), *l3 = line(first + k + 3);
        for (std::size_t b = 0; b < bytes; ++b)
          in[b] += std::uint16_t(std::uint16_t(l0[b] + l1[b]) + std::uint16_t(l2[b] + l3[b]));
      }
      for (; k < count - 1; ++k) {
        need(first + k, 1);
        const std::uint8_t* l = line(first + k);
        for (std::size_t b = 0; b < bytes; ++b) in[b] += l[b];
      }
    }
    if (count > 1) {
      need(first + count - 1, 1);
      const std::uint8_t* bottom = line(first + count - 1);
      const std::uint32_t wb = w[count - 1];
      for (std::size_t b = 0; b < bytes; ++b) c[b] += wb * bottom[b];
    }
    if (summed) {
      const std::uint32_t wi = w[1];
      for (std::size_t b = 0; b < bytes; ++b) c[b] += wi * in[b];
    }
    auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(gy));
    if (rgb24) Across<3>(column.data(), tx, grid.width(), true, dst);
    else Across<4>(column.data(), tx, grid.width(), opaque, dst);
  }
  return out;
}

}  // namespace rt::detail
