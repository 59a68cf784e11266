// The game's own bitmap layout read from its file a band at a time, and the picture accessors
// that know it.
#include "runtime/internal/bitmap.h"

#include <QImage>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string>

#include "runtime/internal/byte_order.h"
#include "runtime/internal/detail.h"

namespace rt::detail {

namespace {

constexpr int HeaderBytes = 54;
// Room for the rows of a row of cells in a 48-megapixel picture, which four cells read in
// turn: one read of each row, a quarter of the picture's bytes held at a time.
constexpr std::ptrdiff_t BandBytes = 64 << 20;

[[noreturn]] void Damaged() { throw Error(errInvalidPicture, "Invalid picture"); }

// All `bytes` at `offset`, or damage: a file that ends early or fails to read.
void ReadExactly(int fd, std::uint8_t* into, std::size_t bytes, off_t offset) {
  while (bytes > 0) {
    const ssize_t got = ::pread(fd, into, bytes, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Damaged();
    into += got, bytes -= std::size_t(got), offset += got;
  }
}

std::ptrdiff_t RowBytes(int width) { return (std::ptrdiff_t(width) * 3 + 3) & ~std::ptrdiff_t(3); }

}  // namespace

FileBitmap::~FileBitmap() {
  if (fd_ >= 0) ::close(fd_);
  if (watch_ >= 0) ::close(watch_);
  if (band_) ::munmap(band_, bandBytes_);
}

PixelRows FileBitmap::Rows() const {
  PixelRows r;
  r.width = width_;
  r.height = height_;
  r.layout = PixelRows::Layout::Bgr24;
  r.source = this;
  return r;
}

int FileBitmap::BandRows(int) const {
  return int(std::max<std::ptrdiff_t>(8, BandBytes / RowBytes(width_)));
}

const std::uint8_t* FileBitmap::Read(int first, int count, int left, int,
                                     std::ptrdiff_t& stride) const {
  const std::ptrdiff_t row = RowBytes(width_);
  stride = -row;
  // Whole rows, so that the next cell across, which needs the same rows, finds them here.
  if (first < bandFirst_ || first + count > bandFirst_ + bandCount_) {
    bandCount_ = 0;
    const std::size_t bytes = std::size_t(row * count);
    if (bytes > bandBytes_) {
      if (band_) ::munmap(band_, bandBytes_);
      band_ = nullptr;
      // Tens of megabytes, faulted in at once and in large pages where the system has them:
      // one fault for each small page cost as much as the read itself.
      void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (at == MAP_FAILED) throw std::bad_alloc();
      ::madvise(at, bytes, MADV_HUGEPAGE);
      band_ = static_cast<std::uint8_t*>(at);
      bandBytes_ = bytes;
    }
    // The file holds the rows bottom-up: the band's last row comes first.
    ReadExactly(fd_, band_, bytes, HeaderBytes + off_t(height_ - first - count) * row);
    if (!Unchanged()) Damaged();
    bandFirst_ = first;
    bandCount_ = count;
  }
  return band_ + row * (bandFirst_ + bandCount_ - 1 - first) + std::ptrdiff_t(left) * 3;
}

bool FileBitmap::Unchanged() const {
  // Written to or cut short since it was taken, it no longer is the picture whose size and
  // earlier rows were used. Where timestamps count whole seconds a rewrite of the same size
  // keeps them: the watch hears every write, by any program, all the same.
  char event[sizeof(inotify_event) + 256];
  if (::read(watch_, event, sizeof event) > 0) return false;
  struct stat now {};
  return ::fstat(fd_, &now) == 0 && now.st_size == opened_.st_size &&
         now.st_mtim.tv_sec == opened_.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == opened_.st_mtim.tv_nsec;
}

QImage FileBitmap::ToImage() const {
  QImage image(width_, height_, QImage::Format_RGB32);
  if (image.isNull()) return image;
  const int band = BandRows(width_);
  for (int y0 = 0; y0 < height_; y0 += band) {
    const int rows = std::min(band, height_ - y0);
    std::ptrdiff_t stride = 0;
    const std::uint8_t* top = Read(y0, rows, 0, width_, stride);
    for (int y = 0; y < rows; ++y) {
      const std::uint8_t* src = top + stride * y;
      auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y0 + y));
      for (int x = 0; x < width_; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
    }
  }
  return image;
}

Picture LoadOwnBitmap(int& fd, const struct stat& info, long long maxBytes) {
  // Watched from before anything is read, so that every write after the first byte read is
  // heard; without a watch (the player's limit of them is reached) the decoder reads it,
  // comparing two reads.
  struct Watch {
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ~Watch() {
      if (fd >= 0) ::close(fd);
    }
  } watch;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (watch.fd < 0 || ::inotify_add_watch(watch.fd, self.c_str(), IN_MODIFY) < 0) return Picture();
  std::uint8_t h[HeaderBytes];
  if (info.st_size < HeaderBytes || ::pread(fd, h, HeaderBytes, 0) != HeaderBytes) return Picture();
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
  if (pixels > MaxPicturePixels || pixels * 4 > maxBytes) Damaged();
  // Every row the header promises, as for any other bitmap.
  if (info.st_size < HeaderBytes + RowBytes(width) * height) Damaged();
  std::shared_ptr<FileBitmap> bitmap(new FileBitmap);
  bitmap->fd_ = fd;
  bitmap->watch_ = watch.fd;
  watch.fd = -1;
  fd = -1;
  bitmap->opened_ = info;
  bitmap->width_ = width;
  bitmap->height_ = height;
  return PictureAccess::Make(std::move(bitmap));
}

const QImage* PictureAccess::Image(const Picture& p) {
  if (!p.data_) return nullptr;
  if (!p.data_->file) return &p.data_->image;
  if (p.data_->fromFile.isNull()) {
    try {
      p.data_->fromFile = p.data_->file->ToImage();
    } catch (const Error&) {
      return nullptr;
    }
  }
  return p.data_->fromFile.isNull() ? nullptr : &p.data_->fromFile;
}

bool PictureAccess::StillWhole(const Picture& p) {
  return !p.data_ || !p.data_->file || p.data_->file->Unchanged();
}

PixelRows PictureAccess::Rows(const Picture& p) {
  if (!p.data_) return {};
  if (p.data_->file) return p.data_->file->Rows();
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

Picture PictureAccess::Make(std::shared_ptr<const FileBitmap> file) {
  Picture p;
  auto data = std::make_shared<PictureData>();
  data->size = QSizeF(file->Width(), file->Height());
  data->file = std::move(file);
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
