// The completeness checks of picture files, read from their bytes alone.
#include "runtime/internal/complete.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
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

// A TIFF's first picture is whole when its directory lists every strip or tile its size needs,
// and everything it points to, those and every long value such as the palette, lies inside the
// file: libtiff warns of what is missing and Qt's reader shows the picture all the same.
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
  std::vector<std::uint32_t> offsets, counts, one;
  // The fields that say how many strips or tiles the picture needs, with their defaults.
  int64_t width = 0, length = 0, rowsPerStrip = 0xFFFFFFFF, samples = 1, planar = 1;
  int64_t tileWidth = 0, tileLength = 0;
  bool tiled = false;
  for (int64_t i = 0; i < entries; ++i) {
    const int64_t entry = ifd + 2 + 12 * i;
    static constexpr int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    const std::uint32_t type = u16(entry + 2);
    const int64_t bytes = type < std::size(sizes) ? sizes[type] * int64_t(u32(entry + 4)) : 0;
    if (bytes > 4 && u32(entry + 8) + bytes > size) return false;
    const std::uint32_t tag = u16(entry);
    if ((tag == 273 || tag == 324) && !values(entry, offsets)) return false;
    if ((tag == 279 || tag == 325) && !values(entry, counts)) return false;
    if (tag == 324) tiled = true;
    int64_t* field = tag == 256   ? &width
                     : tag == 257 ? &length
                     : tag == 278 ? &rowsPerStrip
                     : tag == 277 ? &samples
                     : tag == 284 ? &planar
                     : tag == 322 ? &tileWidth
                     : tag == 323 ? &tileLength
                                  : nullptr;
    if (field) {
      if (!values(entry, one)) return false;
      *field = one[0];
    }
  }
  if (offsets.empty() || offsets.size() != counts.size()) return false;
  // The strips or tiles the picture's size needs, one set per sample where the samples lie
  // in planes of their own: a directory that lists fewer leaves rows no data describes.
  if (width <= 0 || length <= 0 || samples <= 0) return false;
  int64_t needed;
  if (tiled) {
    if (tileWidth <= 0 || tileLength <= 0) return false;
    needed = ((width + tileWidth - 1) / tileWidth) * ((length + tileLength - 1) / tileLength);
  } else {
    if (rowsPerStrip <= 0) return false;
    needed = (length + rowsPerStrip - 1) / rowsPerStrip;
  }
  if (planar == 2) needed *= samples;
  if (int64_t(offsets.size()) < needed) return false;
  for (int64_t i = 0; i < needed; ++i)
    if (counts[i] == 0 || int64_t(offsets[i]) + counts[i] > size) return false;
  return true;
}

namespace {

// Big-endian fields read in order from a span of bytes; reading past its end sets `bad` and
// gives zeros, so a parser checks once at the end of a record.
struct Fields {
  Bytes d;
  int64_t at = 0, end = 0;
  bool bad = false;
  Fields(Bytes bytes, int64_t from, int64_t to) : d(bytes), at(from), end(to) {}
  std::uint64_t Take(int bytes) {
    if (bytes == 0) return 0;
    if (at + bytes > end) {
      bad = true;
      at = end;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | d[std::size_t(at + i)];
    at += bytes;
    return v;
  }
  std::uint32_t U8() { return std::uint32_t(Take(1)); }
  std::uint32_t U16() { return std::uint32_t(Take(2)); }
  std::uint32_t U32() { return std::uint32_t(Take(4)); }
};

struct Box {
  std::uint32_t type = 0;
  int64_t body = 0, end = 0;  // the box's contents, after its header
};

constexpr std::uint32_t FourCc(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// The boxes between from and to; false when one claims more than is there.
bool Children(Bytes d, int64_t from, int64_t to, std::vector<Box>& out) {
  out.clear();
  while (from < to) {
    Fields f(d, from, to);
    std::uint64_t size = f.U32();
    const std::uint32_t type = f.U32();
    if (size == 1) size = f.Take(8);
    else if (size == 0) size = std::uint64_t(to - from);
    if (f.bad || size < std::uint64_t(f.at - from) || size > std::uint64_t(to - from)) return false;
    out.push_back({type, f.at, from + int64_t(size)});
    from += int64_t(size);
  }
  return true;
}

struct Item {
  std::uint32_t type = 0;
  bool known = false;                                // has an entry in the item list
  std::vector<std::uint32_t> properties;             // indices into the property boxes, from 1
  std::vector<std::pair<int64_t, int64_t>> extents;  // where its data lies: offset, length
  bool inIdat = false;
  std::map<std::uint32_t, std::vector<std::uint32_t>> refs;  // by reference type
};

bool Coded(std::uint32_t type) { return type == FourCc("hvc1") || type == FourCc("av01"); }

}  // namespace

bool HeifWithinLimit(Bytes d, long long maxPixels, HeifFacts* facts) {
  const int64_t size = int64_t(d.size());
  std::vector<Box> top, meta, inner;
  if (!Children(d, 0, size, top)) return false;
  const Box* metaBox = nullptr;
  for (const Box& b : top)
    if (b.type == FourCc("meta")) metaBox = &b;
  if (!metaBox || metaBox->body + 4 > metaBox->end ||
      !Children(d, metaBox->body + 4, metaBox->end, meta))
    return false;
  std::map<std::uint32_t, Item> items;
  std::vector<Box> properties;  // ipco's children, index i + 1
  std::uint32_t primary = 0;
  bool hasPrimary = false;
  int64_t idat = -1, idatEnd = -1;
  for (const Box& b : meta) {
    Fields f(d, b.body, b.end);
    const std::uint32_t version = f.U8();
    const std::uint32_t flags = f.Take(3);
    if (b.type == FourCc("pitm")) {
      primary = version == 0 ? f.U16() : f.U32();
      hasPrimary = !f.bad;
    } else if (b.type == FourCc("idat")) {
      idat = b.body, idatEnd = b.end;
    } else if (b.type == FourCc("iinf")) {
      const int64_t skip = version == 0 ? 2 : 4;
      if (!Children(d, b.body + 4 + skip, b.end, inner)) return false;
      for (const Box& e : inner) {
        if (e.type != FourCc("infe")) continue;
        Fields g(d, e.body, e.end);
        const std::uint32_t v = g.U8();
        g.Take(3);
        if (v < 2) continue;
        const std::uint32_t id = v == 2 ? g.U16() : g.U32();
        g.U16();  // protection index
        const std::uint32_t type = g.U32();
        if (g.bad) return false;
        items[id].type = type;
        items[id].known = true;
      }
    } else if (b.type == FourCc("iref")) {
      if (!Children(d, b.body + 4, b.end, inner)) return false;
      for (const Box& r : inner) {
        Fields g(d, r.body, r.end);
        const std::uint32_t from = version == 0 ? g.U16() : g.U32();
        const std::uint32_t count = g.U16();
        std::vector<std::uint32_t>& to = items[from].refs[r.type];
        for (std::uint32_t i = 0; i < count && !g.bad; ++i)
          to.push_back(version == 0 ? g.U16() : g.U32());
        if (g.bad) return false;
      }
    } else if (b.type == FourCc("iloc")) {
      const std::uint32_t sizes = f.U16();
      const int offsetSize = int(sizes >> 12), lengthSize = int(sizes >> 8 & 15);
      const int baseSize = int(sizes >> 4 & 15), indexSize = version >= 1 ? int(sizes & 15) : 0;
      const std::uint32_t count = version < 2 ? f.U16() : f.U32();
      for (std::uint32_t i = 0; i < count && !f.bad; ++i) {
        const std::uint32_t id = version < 2 ? f.U16() : f.U32();
        Item& item = items[id];
        if (version >= 1) item.inIdat = (f.U16() & 15) == 1;
        f.U16();  // data reference
        const int64_t base = int64_t(f.Take(baseSize));
        const std::uint32_t extents = f.U16();
        for (std::uint32_t e = 0; e < extents && !f.bad; ++e) {
          f.Take(indexSize);
          const std::uint64_t offset = f.Take(offsetSize), length = f.Take(lengthSize);
          if (offset > std::uint64_t(size) || length > std::uint64_t(size)) return false;
          item.extents.emplace_back(base + int64_t(offset), int64_t(length));
        }
      }
      if (f.bad) return false;
    } else if (b.type == FourCc("iprp")) {
      std::vector<Box> parts;
      if (!Children(d, b.body, b.end, parts)) return false;
      for (const Box& part : parts) {
        if (part.type == FourCc("ipco")) {
          if (!Children(d, part.body, part.end, properties)) return false;
        } else if (part.type == FourCc("ipma")) {
          Fields g(d, part.body, part.end);
          const std::uint32_t v = g.U8(), fl = g.Take(3);
          const std::uint32_t count = g.U32();
          for (std::uint32_t i = 0; i < count && !g.bad; ++i) {
            const std::uint32_t id = v < 1 ? g.U16() : g.U32();
            const std::uint32_t n = g.U8();
            for (std::uint32_t k = 0; k < n && !g.bad; ++k)
              items[id].properties.push_back((fl & 1) ? g.U16() & 0x7FFF : g.U8() & 0x7F);
          }
          if (g.bad) return false;
        }
      }
    }
    static_cast<void>(flags);
    if (f.bad) return false;
  }
  if (!hasPrimary || !items.count(primary)) return false;

  // The data of an item, all its extents one after another.
  auto data = [&](const Item& item, std::vector<std::uint8_t>& out) {
    out.clear();
    for (const auto& [offset, length] : item.extents) {
      const int64_t from = item.inIdat ? idat + offset : offset;
      const int64_t to = item.inIdat ? idatEnd : size;
      if ((item.inIdat && idat < 0) || from < 0 || from > to || length > to - from) return false;
      out.insert(out.end(), d.begin() + from, d.begin() + from + length);
    }
    return true;
  };
  auto property = [&](const Item& item, std::uint32_t type) -> const Box* {
    for (std::uint32_t index : item.properties)
      if (index >= 1 && index <= properties.size() && properties[index - 1].type == type)
        return &properties[index - 1];
    return nullptr;
  };
  auto within = [&](long long w, long long h) { return w > 0 && h > 0 && w <= maxPixels / h; };
  // The size a picture declares: its ispe, or for a grid or an overlay its canvas.
  std::map<std::uint32_t, std::pair<long long, long long>> sizes;
  for (const auto& [id, item] : items) {
    if (!item.known) continue;
    long long w = 0, h = 0;
    if (const Box* ispe = property(item, FourCc("ispe"))) {
      Fields g(d, ispe->body, ispe->end);
      g.U32();
      w = g.U32(), h = g.U32();
      if (g.bad || !within(w, h)) return false;
    }
    const bool grid = item.type == FourCc("grid"), overlay = item.type == FourCc("iovl");
    if (grid || overlay) {
      std::vector<std::uint8_t> bytes;
      if (!data(item, bytes)) return false;
      Fields g(Bytes(bytes.data(), bytes.size()), 0, int64_t(bytes.size()));
      g.U8();
      const bool wide = g.U8() & 1;
      std::uint32_t rows = 0, columns = 0;
      if (grid) rows = g.U8() + 1, columns = g.U8() + 1;
      else g.Take(8);  // the fill colour
      const long long cw = wide ? g.U32() : g.U16(), ch = wide ? g.U32() : g.U16();
      if (g.bad || !within(cw, ch)) return false;
      const auto refs = item.refs.find(FourCc("dimg"));
      const std::vector<std::uint32_t> none;
      const std::vector<std::uint32_t>& parts = refs == item.refs.end() ? none : refs->second;
      if (parts.empty() || (grid && parts.size() != std::size_t(rows) * columns)) return false;
      if (overlay) {
        g.Take(std::size_t(wide ? 8 : 4) * parts.size());  // each part's place
        if (g.bad) return false;
      }
      w = cw, h = ch;
    }
    sizes[id] = {w, h};
  }
  // Each part of a grid or an overlay is there, and decodes on its own; a grid's tiles are of
  // one size and cover its canvas with no row or column to spare.
  for (const auto& [id, item] : items) {
    const bool grid = item.type == FourCc("grid"), overlay = item.type == FourCc("iovl");
    if (!grid && !overlay && item.type != FourCc("iden")) continue;
    const auto refs = item.refs.find(FourCc("dimg"));
    if (refs == item.refs.end() || refs->second.empty()) return false;
    long long tw = -1, th = -1, area = 0;
    for (std::uint32_t part : refs->second) {
      const auto it = items.find(part);
      if (it == items.end() || !it->second.known || part == id) return false;
      const std::uint32_t type = it->second.type;
      if (!Coded(type) && !(overlay && type == FourCc("grid"))) return false;
      const auto [pw, ph] = sizes[part];
      if (pw <= 0 || ph <= 0) return false;
      if (grid) {
        if (tw >= 0 && (pw != tw || ph != th)) return false;
        tw = pw, th = ph;
      }
      area += pw * ph;
      if (area > 2 * maxPixels) return false;
    }
    if (grid) {
      const auto [w, h] = sizes[id];
      // Rows and columns back from the number of tiles: the grid's own counts.
      std::vector<std::uint8_t> bytes;
      data(item, bytes);
      const long long columns = bytes.size() >= 4 ? bytes[3] + 1 : 0;
      const long long rows = columns ? static_cast<long long>(refs->second.size()) / columns : 0;
      if (columns * tw < w || rows * th < h || (columns - 1) * tw >= w || (rows - 1) * th >= h)
        return false;
    }
  }
  const Item& main = items[primary];
  if (!main.known || !(Coded(main.type) || main.type == FourCc("grid") ||
                       main.type == FourCc("iovl") || main.type == FourCc("iden")))
    return false;
  const auto [pw, ph] = sizes[primary];
  if (pw <= 0 || ph <= 0) return false;
  if (facts) {
    facts->width = pw, facts->height = ph;
    facts->steps.clear();
    for (std::uint32_t index : main.properties) {
      if (index < 1 || index > properties.size()) continue;
      const Box& p = properties[index - 1];
      Fields g(d, p.body, p.end);
      if (p.type == FourCc("irot")) facts->steps.push_back({'r', int(g.U8() & 3)});
      else if (p.type == FourCc("imir")) facts->steps.push_back({'m', int(g.U8() & 1)});
      else if (p.type == FourCc("clap")) facts->steps.push_back({'c', 0});
    }
  }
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
