// Loading pictures by content and writing them as 24-bit bitmaps.
#include "runtime/picture.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>

#include "runtime/internal/bitmap.h"
#include "runtime/internal/byte_order.h"
#include "runtime/internal/decoder.h"
#include "runtime/internal/detail.h"
#include "runtime/internal/replace.h"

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

// A bigger file is not read at all. Room for a bitmap of any picture within the limit at up to
// 32 bits a pixel (the kept one has 24), with headers and palette, and for a phone's video
// appended to a photo.
constexpr std::uintmax_t MaxFileBytes = 4 * MaxPicturePixels + (64 << 20);

bool WithinLimit(qint64 width, qint64 height) {
  return width > 0 && height > 0 && width <= MaxPicturePixels / height;
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

Picture Load(const std::string& path, QSize atLeast) {
  if (path.empty()) throw Error(errFileNotFound, "File not found");
  // Opened once, without waiting: a FIFO, a device or a directory put at the path, even in the
  // moment after a check, is refused rather than waited on, and only that file is read.
  Descriptor file;
  file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw Error(errFileNotFound, "File not found");
    throw Error(errPathFileAccess, "Path/File access error");
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
    throw Error(errPathFileAccess, "Path/File access error");
  if (info.st_size <= 0 || std::uintmax_t(info.st_size) > MaxFileBytes)
    throw Error(errInvalidPicture, "Invalid picture");
  const long long maxBytes = MaxPicturePixels * 4;
  if (Picture own = detail::LoadOwnBitmap(file.fd, info, maxBytes); !own.IsEmpty()) return own;
  QSize fullSize;
  QImage image = detail::DecodeOutside(file.fd, atLeast, fullSize);
  // The file's own resolution is ignored: a picture's size is its pixels at 96 per inch.
  return detail::PictureAccess::Make(std::move(image), QSizeF(fullSize));
}

}  // namespace

Picture LoadPicture(const std::string& path) { return Load(path, QSize()); }

QImage detail::ReadOwnImage(const QString& path) {
  // Opened here, so that a missing file is no picture, quietly, as Qt's icons take it.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QImage();
  QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

Picture LoadShippedPicture(const std::string& path) {
  QImage image = detail::ReadOwnImage(QString::fromStdString(path));
  if (image.isNull()) throw Error(errInvalidPicture, "Invalid picture");
  image.setDevicePixelRatio(1.0);
  return detail::PictureAccess::Make(std::move(image));
}

void UsePictureDecoder(const std::string& program) { detail::SetDecoderProgram(program); }

void PrepareLoadPicture() { detail::PrepareDecoder(); }

Picture LoadPicture(const std::string& path, int drawnWidth, int drawnHeight) {
  // On the screen of the highest pixel ratio, so that no screen shows a reduced decode.
  const double dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  return Load(path, QSize(int(std::ceil(drawnWidth / double(TwipsPerPixel) * dpr)),
                          int(std::ceil(drawnHeight / double(TwipsPerPixel) * dpr))));
}

namespace {

using detail::PutLe16;
using detail::PutLe32;

// A 24-bit Windows bitmap, bottom row first, written a band of rows at a time.
bool WriteBitmap(QIODevice& out, const QImage& image) {
  const int w = image.width(), h = image.height();
  const std::uint32_t row = (std::uint32_t(w) * 3 + 3) & ~3u;
  const std::uint32_t pixels = row * std::uint32_t(h);
  std::uint8_t header[54] = {};
  header[0] = 'B', header[1] = 'M';
  PutLe32(header + 2, 54 + pixels);
  PutLe32(header + 10, 54);
  PutLe32(header + 14, 40);
  PutLe32(header + 18, std::uint32_t(w));
  PutLe32(header + 22, std::uint32_t(h));
  PutLe16(header + 26, 1);
  PutLe16(header + 28, 24);
  PutLe32(header + 34, pixels);
  PutLe32(header + 38, 3780);  // 96 dots per inch, in dots per metre
  PutLe32(header + 42, 3780);
  if (out.write(reinterpret_cast<const char*>(header), sizeof header) != qint64(sizeof header))
    return false;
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
