// The game's own bitmap layout read from a memory map, and the picture accessors that know it.
#include "runtime/bitmap.h"

#include <QImage>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#include "runtime/detail.h"

namespace rt::detail {

namespace {

std::uint32_t Le32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
         std::uint32_t(at[3]) << 24;
}
unsigned Le16(const std::uint8_t* at) { return at[0] | at[1] << 8; }

constexpr int HeaderBytes = 54;

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

MappedBitmap::~MappedBitmap() {
  if (map_) ::munmap(map_, length_);
}

PixelRows MappedBitmap::Rows() const {
  const std::ptrdiff_t row = (std::ptrdiff_t(width_) * 3 + 3) & ~std::ptrdiff_t(3);
  PixelRows r;
  r.top = static_cast<const std::uint8_t*>(map_) + HeaderBytes + row * (height_ - 1);
  r.stride = -row;
  r.width = width_;
  r.height = height_;
  r.layout = PixelRows::Layout::Bgr24;
  return r;
}

QImage MappedBitmap::ToImage() const {
  QImage image(width_, height_, QImage::Format_RGB32);
  if (image.isNull()) return image;
  const PixelRows r = Rows();
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* src = r.top + r.stride * y;
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width_; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
  }
  return image;
}

Picture LoadOwnBitmap(const std::string& path, long long maxBytes) {
  Descriptor file;
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  std::uint8_t h[HeaderBytes];
  if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size < HeaderBytes || ::pread(file.fd, h, HeaderBytes, 0) != HeaderBytes)
    return Picture();
  const std::int32_t width = std::int32_t(Le32(h + 18)), height = std::int32_t(Le32(h + 22));
  // Exactly what SavePicture writes; anything else, a top-down or paletted 24-bit bitmap
  // included, goes to Qt's reader as before.
  if (h[0] != 'B' || h[1] != 'M' || Le32(h + 10) != HeaderBytes || Le32(h + 14) != 40 ||
      width <= 0 || height <= 0 || Le16(h + 26) != 1 || Le16(h + 28) != 24 || Le32(h + 30) != 0 ||
      Le32(h + 46) != 0)
    return Picture();
  // The limits the general path applies: the game's picture-size limit, and the allocation
  // limit counting four bytes a pixel.
  const long long pixels = (long long)width * height;
  if (pixels > MaxPicturePixels || pixels * 4 > maxBytes)
    throw Error(errInvalidPicture, "Invalid picture");
  const long long row = ((long long)width * 3 + 3) & ~3LL;
  const long long length = HeaderBytes + row * height;
  // Every row the header promises, as for any other bitmap.
  if (info.st_size < length) throw Error(errInvalidPicture, "Invalid picture");
  void* map =
      ::mmap(nullptr, std::size_t(length), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  std::shared_ptr<MappedBitmap> bitmap;
  try {
    bitmap.reset(new MappedBitmap);
  } catch (...) {
    ::munmap(map, std::size_t(length));
    throw;
  }
  bitmap->map_ = map;
  bitmap->length_ = std::size_t(length);
  bitmap->width_ = width;
  bitmap->height_ = height;
  return PictureAccess::Make(std::move(bitmap));
}

const QImage* PictureAccess::Image(const Picture& p) {
  if (!p.data_) return nullptr;
  if (!p.data_->mapped) return &p.data_->image;
  if (p.data_->fromMapped.isNull()) p.data_->fromMapped = p.data_->mapped->ToImage();
  return p.data_->fromMapped.isNull() ? nullptr : &p.data_->fromMapped;
}

PixelRows PictureAccess::Rows(const Picture& p) {
  if (!p.data_) return {};
  if (p.data_->mapped) return p.data_->mapped->Rows();
  const QImage& image = p.data_->image;
  const QImage::Format f = image.format();
  if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied) return {};
  PixelRows r;
  r.top = image.constBits();
  r.stride = image.bytesPerLine();
  r.width = image.width();
  r.height = image.height();
  r.layout = PixelRows::Layout::Bgra32;
  r.opaque = f == QImage::Format_RGB32;
  return r;
}

Picture PictureAccess::Make(std::shared_ptr<const MappedBitmap> mapped) {
  Picture p;
  auto data = std::make_shared<PictureData>();
  data->size = QSizeF(mapped->Width(), mapped->Height());
  data->mapped = std::move(mapped);
  p.data_ = std::move(data);
  return p;
}

Picture PictureAccess::Make(QImage image, QSizeF size) {
  Picture p;
  if (image.isNull()) return p;
  auto data = std::make_shared<PictureData>();
  data->image = std::move(image);
  data->size = size;
  p.data_ = std::move(data);
  return p;
}

}  // namespace rt::detail
