// Loading pictures by content and writing them as 24-bit bitmaps.
#include "runtime/picture.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "runtime/bitmap.h"
#include "runtime/detail.h"
#include "runtime/heif.h"
#include "runtime/jpeg.h"
#include "runtime/replace.h"

namespace rt {

Picture::Picture() = default;
bool Picture::IsEmpty() const { return !data_; }
int Picture::PixelWidth() const {
  return IsEmpty() ? 0 : data_->file ? data_->file->Width() : data_->image.width();
}
int Picture::PixelHeight() const {
  return IsEmpty() ? 0 : data_->file ? data_->file->Height() : data_->image.height();
}
// Whole units, halves away from zero, as the platform reports a picture's size. Multiplied
// before dividing, so that 36 pixels come to exactly 952.5 and go up to 953. The size is the
// picture's own, also where the decode was reduced.
static double WholeHimetric(double pixels) { return std::round(pixels * 2540.0 / 96.0); }
double Picture::Width() const { return IsEmpty() ? 0 : WholeHimetric(data_->size.width()); }
double Picture::Height() const { return IsEmpty() ? 0 : WholeHimetric(data_->size.height()); }

Picture detail::PictureAccess::Make(QImage image) {
  const QSizeF size = image.deviceIndependentSize();
  return Make(std::move(image), size);
}

Picture LoadPicture() { return Picture(); }

namespace {

// The decoders draw whatever a cut-off file still holds and call it a picture; the run time
// refused such files, and so does this loader.
std::uint32_t Le32(const QByteArray& d, qsizetype at) {
  return std::uint32_t(std::uint8_t(d[at])) | std::uint32_t(std::uint8_t(d[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(d[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(d[at + 3])) << 24;
}
int Le16(const QByteArray& d, qsizetype at) {
  return std::uint8_t(d[at]) | std::uint8_t(d[at + 1]) << 8;
}

// A JPEG is whole when an end-of-image marker follows its first scan. Segments before the
// scan are skipped by their lengths, so a thumbnail's own markers do not count.
bool JpegComplete(const QByteArray& d) {
  qsizetype at = 2;
  while (at + 4 <= d.size()) {
    if (std::uint8_t(d[at]) != 0xFF) return false;
    const std::uint8_t marker = std::uint8_t(d[at + 1]);
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    const int length = std::uint8_t(d[at + 2]) << 8 | std::uint8_t(d[at + 3]);
    if (marker == 0xDA) return d.indexOf("\xFF\xD9", at + 2 + length) >= 0;
    at += 2 + length;
  }
  return false;
}

// A run-length coded bitmap is whole when its codes reach the end-of-bitmap code, or the last
// row, before the data runs out. Pixels a jump or an early end leave are the first colour.
bool RunsComplete(const QByteArray& d, qsizetype at, qint64 width, qint64 height, bool four) {
  qint64 x = 0, y = 0;
  while (y < height) {
    if (at >= d.size()) return y == height - 1 && x >= width;
    const int count = std::uint8_t(d[at++]);
    if (count > 0) {  // a run of one value
      if (at++ >= d.size()) return false;
      x += count;
      continue;
    }
    if (at >= d.size()) return false;
    const int code = std::uint8_t(d[at++]);
    if (code == 1) return true;
    if (code == 0) {
      x = 0, ++y;
    } else if (code == 2) {
      if (at + 2 > d.size()) return false;
      x = std::min<qint64>(x + std::uint8_t(d[at]), width - 1);
      y = std::min<qint64>(y + std::uint8_t(d[at + 1]), height - 1);
      at += 2;
    } else {  // literal pixels, padded to a 16-bit boundary
      qsizetype bytes = four ? (code + 1) / 2 : code;
      bytes += bytes & 1;
      if (at + bytes > d.size()) return false;
      at += bytes;
      x += code;
    }
  }
  return true;
}

// A bitmap holds every row its header promises, read from where Qt's reader starts: after the
// header, the colour masks and the palette, or at the data offset if that lies further on.
// Qt reads any header it does not know by size as the 12-byte one of OS/2 1.x.
bool BmpComplete(const QByteArray& d) {
  if (d.size() < 26) return false;
  const std::uint32_t header = Le32(d, 14);
  const bool known = header == 40 || header == 64 || header == 108 || header == 124;
  if (d.size() < 14 + (known ? 40 : 12)) return false;
  const qint64 width = known ? qint32(Le32(d, 18)) : qint16(Le16(d, 18));
  const qint64 height = std::abs(known ? qint64(qint32(Le32(d, 22))) : qint64(qint16(Le16(d, 20))));
  const int bits = known ? Le16(d, 28) : Le16(d, 24);
  const std::uint32_t compression = known ? Le32(d, 30) : 0;
  if (width <= 0 || height == 0) return false;
  qint64 at = 14 + qint64(header);
  if (header < 108 && compression == 3 && (bits == 16 || bits == 32)) at += 12;
  if (bits <= 8) {
    const std::uint32_t used = known ? Le32(d, 46) : 0;
    const qint64 colours = used ? used : qint64(1) << bits;
    if (colours > 256) return false;
    at += colours * (header == 12 ? 3 : 4);
  }
  at = std::max<qint64>(at, Le32(d, 10));
  if (at > d.size()) return false;
  if (compression == 1 || compression == 2)
    return RunsComplete(d, qsizetype(at), width, height, compression == 2);
  const qint64 row = ((width * bits + 31) / 32) * 4;
  // Divided, not multiplied: a header may claim sizes whose product overflows.
  return row > 0 && (d.size() - at) / row >= height;
}

// A GIF's first frame is whole when its data blocks end in the empty block.
bool GifComplete(const QByteArray& d) {
  if (d.size() < 13) return false;
  qsizetype at = 13;
  const std::uint8_t flags = std::uint8_t(d[10]);
  if (flags & 0x80) at += 3 * (qsizetype(1) << ((flags & 7) + 1));
  auto skipBlocks = [&]() {
    while (at < d.size()) {
      const int n = std::uint8_t(d[at++]);
      if (n == 0) return true;
      at += n;
    }
    return false;
  };
  while (at < d.size()) {
    const std::uint8_t kind = std::uint8_t(d[at++]);
    if (kind == 0x21) {
      ++at;  // the extension's label
      if (!skipBlocks()) return false;
    } else if (kind == 0x2C) {
      if (at + 9 > d.size()) return false;
      const std::uint8_t local = std::uint8_t(d[at + 8]);
      at += 9;
      if (local & 0x80) at += 3 * (qsizetype(1) << ((local & 7) + 1));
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
bool TiffComplete(const QByteArray& d) {
  if (d.size() < 8) return false;
  const bool big = d[0] == 'M';
  auto u16 = [&](qint64 at) -> std::uint32_t {
    const std::uint32_t a = std::uint8_t(d[at]), b = std::uint8_t(d[at + 1]);
    return big ? a << 8 | b : b << 8 | a;
  };
  auto u32 = [&](qint64 at) -> std::uint32_t {
    return big ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at);
  };
  const qint64 ifd = u32(4);
  if (ifd + 2 > d.size()) return false;
  const qint64 entries = u16(ifd);
  if (ifd + 2 + 12 * entries > d.size()) return false;
  // The values of a SHORT or LONG array: inside the entry when they fit, else where it points.
  auto values = [&](qint64 entry, std::vector<std::uint32_t>& out) {
    const std::uint32_t type = u16(entry + 2), count = u32(entry + 4);
    if ((type != 3 && type != 4) || count == 0) return false;
    const qint64 width = type == 3 ? 2 : 4;
    const qint64 at = count * width > 4 ? qint64(u32(entry + 8)) : entry + 8;
    out.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
      out[i] = type == 3 ? u16(at + i * width) : u32(at + i * width);
    return true;
  };
  std::vector<std::uint32_t> offsets, counts;
  for (qint64 i = 0; i < entries; ++i) {
    const qint64 entry = ifd + 2 + 12 * i;
    static constexpr int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    const std::uint32_t type = u16(entry + 2);
    const qint64 bytes = type < std::size(sizes) ? sizes[type] * qint64(u32(entry + 4)) : 0;
    if (bytes > 4 && u32(entry + 8) + bytes > d.size()) return false;
    const std::uint32_t tag = u16(entry);
    if ((tag == 273 || tag == 324) && !values(entry, offsets)) return false;
    if ((tag == 279 || tag == 325) && !values(entry, counts)) return false;
  }
  if (offsets.empty() || offsets.size() != counts.size()) return false;
  for (size_t i = 0; i < offsets.size(); ++i)
    if (qint64(offsets[i]) + counts[i] > d.size()) return false;
  return true;
}

bool Complete(const QByteArray& d) {
  if (d.startsWith(QByteArray("II*\0", 4)) || d.startsWith(QByteArray("MM\0*", 4)))
    return TiffComplete(d);
  if (d.startsWith("\xFF\xD8")) return JpegComplete(d);
  if (d.startsWith("BM")) return BmpComplete(d);
  if (d.startsWith("GIF8")) return GifComplete(d);
  return true;
}

// A bigger file is not read into memory at all. Room for a bitmap of any picture within the
// limit at up to 32 bits a pixel (the kept one has 24), with headers and palette, and for a
// phone's video appended to a photo.
constexpr std::uintmax_t MaxFileBytes = 4 * MaxPicturePixels + (64 << 20);

bool WithinLimit(qint64 width, qint64 height) {
  return width > 0 && height > 0 && width <= MaxPicturePixels / height;
}

}  // namespace

namespace {

Picture Load(const std::string& path, QSize atLeast) {
  std::error_code ec;
  const std::filesystem::path file(path);
  if (path.empty() || !std::filesystem::exists(file, ec))
    throw Error(errFileNotFound, "File not found");
  // A directory, a FIFO or a device would fail or block: only regular files are pictures.
  if (!std::filesystem::is_regular_file(file, ec))
    throw Error(errPathFileAccess, "Path/File access error");
  if (std::filesystem::file_size(file, ec) > MaxFileBytes || ec)
    throw Error(errInvalidPicture, "Invalid picture");
  const long long maxBytes = static_cast<long long>(QImageReader::allocationLimit()) << 20;
  if (Picture own = detail::LoadOwnBitmap(path, maxBytes); !own.IsEmpty()) return own;
  QFile in(QString::fromStdString(path));
  if (!in.open(QIODevice::ReadOnly)) throw Error(errPathFileAccess, "Path/File access error");
  QByteArray data = in.readAll();  // its size is known and bounded above
  in.close();
  if (data.isEmpty()) throw Error(errInvalidPicture, "Invalid picture");
  QImage image;
  QSize fullSize;
  detail::JpegResult jpeg = detail::JpegResult::NotHandled;
  if (data.startsWith("\xFF\xD8"))
    jpeg = detail::DecodeJpeg(data, MaxPicturePixels * 4, image, atLeast, &fullSize);
  if (jpeg == detail::JpegResult::Damaged || jpeg == detail::JpegResult::TooLarge)
    throw Error(errInvalidPicture, "Invalid picture");
  detail::HeifResult heif = detail::HeifResult::NotHandled;
  if (jpeg == detail::JpegResult::NotHandled)
    heif = detail::DecodeHeif(data, MaxPicturePixels, image);
  if (heif == detail::HeifResult::Damaged || heif == detail::HeifResult::TooLarge)
    throw Error(errInvalidPicture, "Invalid picture");
  if (jpeg == detail::JpegResult::NotHandled && heif == detail::HeifResult::NotHandled) {
    if (!Complete(data)) throw Error(errInvalidPicture, "Invalid picture");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Upright as every viewer shows a photo, whatever way the camera was held.
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.height() < 0) size.setHeight(-size.height());  // a bitmap stored top row first
    if (size.isValid() && !WithinLimit(size.width(), size.height()))
      throw Error(errInvalidPicture, "Invalid picture");
    // Filled before the reader draws into it, which it does when size and format match:
    // pixels a run-length bitmap jumps over are the first colour, never memory contents.
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && format != QImage::Format_Invalid) {
      image = QImage(size, format);
      if (image.isNull()) throw Error(errInvalidPicture, "Invalid picture");
      image.fill(0);
    }
    if (!reader.read(&image)) image = QImage();
  }
  data.clear();
  if (image.isNull() || !WithinLimit(image.width(), image.height()))
    throw Error(errInvalidPicture, "Invalid picture");
  // One pixel format for every picture, so that cutting and saving never copy it whole.
  if (image.format() != QImage::Format_RGB32)
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
  // The file's own resolution is ignored: a picture's size is its pixels at 96 per inch.
  image.setDevicePixelRatio(1.0);
  if (fullSize.isEmpty()) fullSize = image.size();
  return detail::PictureAccess::Make(std::move(image), QSizeF(fullSize));
}

}  // namespace

Picture LoadPicture(const std::string& path) { return Load(path, QSize()); }

Picture LoadPicture(const std::string& path, int drawnWidth, int drawnHeight) {
  // On the screen of the highest pixel ratio, so that no screen shows a reduced decode.
  const double dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  return Load(path, QSize(int(std::ceil(drawnWidth / double(TwipsPerPixel) * dpr)),
                          int(std::ceil(drawnHeight / double(TwipsPerPixel) * dpr))));
}

namespace {

void Put16(char* at, std::uint16_t v) {
  at[0] = char(v & 0xFF);
  at[1] = char(v >> 8);
}
void Put32(char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = char(v >> (8 * i) & 0xFF);
}

// A 24-bit Windows bitmap, bottom row first, written a band of rows at a time.
bool WriteBitmap(QIODevice& out, const QImage& image) {
  const int w = image.width(), h = image.height();
  const std::uint32_t row = (std::uint32_t(w) * 3 + 3) & ~3u;
  const std::uint32_t pixels = row * std::uint32_t(h);
  char header[54] = {};
  header[0] = 'B', header[1] = 'M';
  Put32(header + 2, 54 + pixels);
  Put32(header + 10, 54);
  Put32(header + 14, 40);
  Put32(header + 18, std::uint32_t(w));
  Put32(header + 22, std::uint32_t(h));
  Put16(header + 26, 1);
  Put16(header + 28, 24);
  Put32(header + 34, pixels);
  Put32(header + 38, 3780);  // 96 dots per inch, in dots per metre
  Put32(header + 42, 3780);
  if (out.write(header, sizeof header) != qint64(sizeof header)) return false;
  const int band = std::max(1, int((1u << 20) / std::max<std::uint32_t>(row, 1)));
  QByteArray buffer(qsizetype(row) * band, '\0');
  for (int y = h - 1; y >= 0;) {
    char* at = buffer.data();
    int rows = 0;
    for (; rows < band && y >= 0; ++rows, --y) {
      const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      char* dst = at + qsizetype(rows) * row;
      for (int x = 0; x < w; ++x) {
        // Premultiplied pixels: a transparent one is written as black, like a blank canvas.
        dst[3 * x] = char(qBlue(src[x]));
        dst[3 * x + 1] = char(qGreen(src[x]));
        dst[3 * x + 2] = char(qRed(src[x]));
      }
    }
    const qint64 bytes = qint64(rows) * row;
    if (out.write(buffer.constData(), bytes) != bytes) return false;
  }
  return true;
}

}  // namespace

void SavePicture(const Picture& picture, const std::string& path) {
  const QImage* image = detail::PictureAccess::Image(picture);
  if (!image || !WithinLimit(image->width(), image->height()))
    throw Error(errInvalidPicture, "Invalid picture");
  const QImage rgb = image->depth() == 32 ? *image : image->convertToFormat(QImage::Format_RGB32);
  if (!detail::ReplaceFile(path, [&](QIODevice& out) { return WriteBitmap(out, rgb); }))
    throw Error(errPathFileAccess, "Path/File access error");
}

}  // namespace rt
