// The completeness checks of picture files, read from their bytes alone.
#include "runtime/internal/complete.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "runtime/internal/byte_order.h"

namespace rt::detail {

namespace {

using std::int64_t;

// A run-length coded bitmap is whole when its codes reach the end-of-bitmap code, or the last
// row, before the data runs out. Pixels a jump or an early end leave are the first colour.
bool RunsComplete(Bytes d, int64_t at, int64_t width, int64_t height, bool four) {
  const std::uint8_t* p = d.data();
  const int64_t size = int64_t(d.size());
  int64_t x = 0, y = 0;
  while (y < height) {
    if (at >= size) return y == height - 1 && x >= width;
    const int count = p[at++];
    if (count > 0) {  // a run of one value
      if (at++ >= size) return false;
      x += count;
      continue;
    }
    if (at >= size) return false;
    const int code = p[at++];
    if (code == 1) return true;
    if (code == 0) {
      x = 0, ++y;
    } else if (code == 2) {
      if (at + 2 > size) return false;
      x = std::min<int64_t>(x + p[at], width - 1);
      y = std::min<int64_t>(y + p[at + 1], height - 1);
      at += 2;
    } else {  // literal pixels, padded to a 16-bit boundary
      int64_t bytes = four ? (code + 1) / 2 : code;
      bytes += bytes & 1;
      if (at + bytes > size) return false;
      at += bytes;
      x += code;
    }
  }
  return true;
}

bool StartsWith(Bytes d, const char* signature, std::size_t length) {
  return d.size() >= length && std::memcmp(d.data(), signature, length) == 0;
}

}  // namespace

// A JPEG is whole when an end-of-image marker follows its first scan. Segments before the
// scan are skipped by their lengths, so a thumbnail's own markers do not count.
bool JpegComplete(Bytes d) {
  const std::uint8_t* p = d.data();
  const int64_t size = int64_t(d.size());
  int64_t at = 2;
  while (at + 4 <= size) {
    if (p[at] != 0xFF) return false;
    const std::uint8_t marker = p[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    const int64_t length = Be16(p + at + 2);
    if (marker == 0xDA) {
      const int64_t from = at + 2 + length;
      static constexpr std::uint8_t end[] = {0xFF, 0xD9};
      return from <= size && std::search(p + from, p + size, end, end + 2) != p + size;
    }
    at += 2 + length;
  }
  return false;
}

// A bitmap holds every row its header promises, read from where Qt's reader starts: after the
// header, the colour masks and the palette, or at the data offset if that lies further on.
// Qt reads any header it does not know by size as the 12-byte one of OS/2 1.x.
bool BmpComplete(Bytes d) {
  const std::uint8_t* p = d.data();
  const int64_t size = int64_t(d.size());
  if (size < 26) return false;
  const std::uint32_t header = Le32(p + 14);
  const bool known = header == 40 || header == 64 || header == 108 || header == 124;
  if (size < 14 + (known ? 40 : 12)) return false;
  const int64_t width = known ? std::int32_t(Le32(p + 18)) : std::int16_t(Le16(p + 18));
  const int64_t height =
      std::abs(known ? int64_t(std::int32_t(Le32(p + 22))) : int64_t(std::int16_t(Le16(p + 20))));
  const int bits = known ? Le16(p + 28) : Le16(p + 24);
  const std::uint32_t compression = known ? Le32(p + 30) : 0;
  if (width <= 0 || height == 0) return false;
  int64_t at = 14 + int64_t(header);
  if (header < 108 && compression == 3 && (bits == 16 || bits == 32)) at += 12;
  if (bits <= 8) {
    const std::uint32_t used = known ? Le32(p + 46) : 0;
    const int64_t colours = used ? used : int64_t(1) << bits;
    if (colours > 256) return false;
    at += colours * (header == 12 ? 3 : 4);
  }
  at = std::max<int64_t>(at, Le32(p + 10));
  if (at > size) return false;
  if (compression == 1 || compression == 2)
    return RunsComplete(d, at, width, height, compression == 2);
  const int64_t row = ((width * bits + 31) / 32) * 4;
  // Divided, not multiplied: a header may claim sizes whose product overflows.
  return row > 0 && (size - at) / row >= height;
}

// A GIF's first frame is whole when its data blocks end in the empty block.
bool GifComplete(Bytes d) {
  const std::uint8_t* p = d.data();
  const int64_t size = int64_t(d.size());
  if (size < 13) return false;
  int64_t at = 13;
  const std::uint8_t flags = p[10];
  if (flags & 0x80) at += 3 * (int64_t(1) << ((flags & 7) + 1));
  auto skipBlocks = [&]() {
    while (at < size) {
      const int n = p[at++];
      if (n == 0) return true;
      at += n;
    }
    return false;
  };
  while (at < size) {
    const std::uint8_t kind = p[at++];
    if (kind == 0x21) {
      ++at;  // the extension's label
      if (!skipBlocks()) return false;
    } else if (kind == 0x2C) {
      if (at + 9 > size) return false;
      const std::uint8_t local = p[at + 8];
      at += 9;
      if (local & 0x80) at += 3 * (int64_t(1) << ((local & 7) + 1));
      ++at;  // the LZW code size
      return skipBlocks();
    } else {
      return false;
    }
  }
  return false;
}

// A TIFF's first picture is whole when everything its directory points to, every strip or
// tile and every long value such as the palette, lies inside the file: libtiff warns of what
// is missing and Qt's reader shows the picture all the same.
bool TiffComplete(Bytes d) {
  const std::uint8_t* p = d.data();
  const int64_t size = int64_t(d.size());
  if (size < 8) return false;
  const bool big = p[0] == 'M';
  auto u16 = [&](int64_t at) -> std::uint32_t { return U16(p + at, big); };
  auto u32 = [&](int64_t at) -> std::uint32_t { return U32(p + at, big); };
  const int64_t ifd = u32(4);
  if (ifd + 2 > size) return false;
  const int64_t entries = u16(ifd);
  if (ifd + 2 + 12 * entries > size) return false;
  // The values of a SHORT or LONG array: inside the entry when they fit, else where it points.
  auto values = [&](int64_t entry, std::vector<std::uint32_t>& out) {
    const std::uint32_t type = u16(entry + 2), count = u32(entry + 4);
    if ((type != 3 && type != 4) || count == 0) return false;
    const int64_t width = type == 3 ? 2 : 4;
    const int64_t at = count * width > 4 ? int64_t(u32(entry + 8)) : entry + 8;
    out.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
      out[i] = type == 3 ? u16(at + i * width) : u32(at + i * width);
    return true;
  };
  std::vector<std::uint32_t> offsets, counts;
  for (int64_t i = 0; i < entries; ++i) {
    const int64_t entry = ifd + 2 + 12 * i;
    static constexpr int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    const std::uint32_t type = u16(entry + 2);
    const int64_t bytes = type < std::size(sizes) ? sizes[type] * int64_t(u32(entry + 4)) : 0;
    if (bytes > 4 && u32(entry + 8) + bytes > size) return false;
    const std::uint32_t tag = u16(entry);
    if ((tag == 273 || tag == 324) && !values(entry, offsets)) return false;
    if ((tag == 279 || tag == 325) && !values(entry, counts)) return false;
  }
  if (offsets.empty() || offsets.size() != counts.size()) return false;
  for (std::size_t i = 0; i < offsets.size(); ++i)
    if (int64_t(offsets[i]) + counts[i] > size) return false;
  return true;
}

bool PictureComplete(Bytes d) {
  if (StartsWith(d, "II*\0", 4) || StartsWith(d, "MM\0*", 4)) return TiffComplete(d);
  if (StartsWith(d, "\xFF\xD8", 2)) return JpegComplete(d);
  if (StartsWith(d, "BM", 2)) return BmpComplete(d);
  if (StartsWith(d, "GIF8", 4)) return GifComplete(d);
  return true;
}

}  // namespace rt::detail
