// The game's own bitmap layout read from its file a band at a time, and the picture accessors
// that know it.
#include "runtime/internal/bitmap.h"

#include <QImage>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "runtime/internal/byte_order.h"
#include "runtime/internal/detail.h"

namespace rt::detail {

namespace {

constexpr int HeaderBytes = 54;
// Room for the rows of a row of cells in a 48-megapixel picture, which four cells read in
// turn: one mapping of each row, a quarter of the picture's pages resident at a time.
constexpr std::ptrdiff_t BandBytes = 64 << 20;

[[noreturn]] void Damaged() { throw Error(errInvalidPicture, "Invalid picture"); }

std::ptrdiff_t RowBytes(int width) { return (std::ptrdiff_t(width) * 3 + 3) & ~std::ptrdiff_t(3); }

// The mapped bands, which the bus-error handler looks up; a free place has no start.
struct Guarded {
  std::atomic<std::uintptr_t> begin{0}, end{0};
  std::atomic<std::atomic<bool>*> torn{nullptr};
};
constexpr int MaxGuarded = 64;
Guarded guarded[MaxGuarded];
std::mutex guardedLock;
struct sigaction earlier {};
std::uintptr_t pageBytes = 4096;

// A page of a mapped band that the file no longer holds (cut short) or that the disk cannot
// read raises SIGBUS at the instruction that touches it. From that page on the band reads as
// zeros, the band is marked torn and the instruction runs again: the cut goes on to its end
// and the picture is refused there, never shown. Any other bus error meets whatever handled
// them before, or ends the program as it would have.
void OnBusError(int number, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Guarded& g : guarded) {
    const std::uintptr_t begin = g.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= g.end.load(std::memory_order_relaxed)) continue;
    const std::uintptr_t page = at & ~(pageBytes - 1);
    // The system call itself, as the C library's wrapper is not promised to a handler.
    const long zeros = ::syscall(SYS_mmap, page, g.end.load(std::memory_order_relaxed) - page,
                                 PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    errno = savedErrno;
    if (zeros == -1) break;
    g.torn.load(std::memory_order_relaxed)->store(true);
    return;
  }
  if (earlier.sa_flags & SA_SIGINFO) return earlier.sa_sigaction(number, info, context);
  if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN)
    return earlier.sa_handler(number);
  // The instruction runs again and the default action ends the program with its core.
  struct sigaction fatal {};
  fatal.sa_handler = SIG_DFL;
  ::sigaction(SIGBUS, &fatal, nullptr);
}

// Whether the mapped pages at [at, at + bytes) are in the page cache, judged by a few spread
// over them: asking for each costs a start as much as the faults it would save.
bool Cached(const void* at, std::size_t bytes) {
  const std::size_t pages = (bytes + pageBytes - 1) / pageBytes;
  constexpr std::size_t Samples = 16;
  for (std::size_t i = 0; i < Samples; ++i) {
    unsigned char in = 0;
    void* page =
        static_cast<char*>(const_cast<void*>(at)) + i * (pages - 1) / (Samples - 1) * pageBytes;
    if (::mincore(page, 1, &in) != 0 || !(in & 1)) return false;
  }
  return true;
}

// The handler, set once before the first band is mapped.
bool Installed() {
  static const bool installed = [] {
    pageBytes = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &earlier) == 0;
  }();
  return installed;
}

// A place for the band at [at, at + bytes); -1 when every place is taken.
int Guard(const void* at, std::size_t bytes, std::atomic<bool>* torn) {
  const std::lock_guard lock(guardedLock);
  for (int i = 0; i < MaxGuarded; ++i) {
    if (guarded[i].begin.load(std::memory_order_relaxed) != 0) continue;
    const auto begin = reinterpret_cast<std::uintptr_t>(at);
    guarded[i].torn.store(torn, std::memory_order_relaxed);
    guarded[i].end.store((begin + bytes + pageBytes - 1) & ~(pageBytes - 1),
                         std::memory_order_relaxed);
    guarded[i].begin.store(begin, std::memory_order_release);
    return i;
  }
  return -1;
}

void Unguard(int place) {
  const std::lock_guard lock(guardedLock);
  guarded[place].begin.store(0, std::memory_order_release);
}

}  // namespace

FileBitmap::~FileBitmap() {
  Unmap();
  if (fd_ >= 0) ::close(fd_);
  if (watch_ >= 0) ::close(watch_);
}

void FileBitmap::Unmap() const {
  if (!band_) return;
  if (guard_ >= 0) Unguard(guard_);
  ::munmap(const_cast<std::uint8_t*>(band_), bandBytes_);
  band_ = nullptr;
  guard_ = -1;
  bandCount_ = 0;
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
    // Changed since the last band: no use mapping more. The rows of this one are checked once
    // the cut has read them.
    if (!Unchanged()) Damaged();
    Unmap();
    if (!Installed()) throw std::bad_alloc();
    // The file holds the rows bottom-up: the band's last row comes first.
    const off_t from = HeaderBytes + off_t(height_ - first - count) * row;
    const off_t offset = from & ~off_t(pageBytes - 1);
    const std::size_t bytes = std::size_t(from - offset + row * count);
    void* at = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd_, offset);
    if (at == MAP_FAILED) {
      if (errno == ENOMEM) throw std::bad_alloc();
      Damaged();
    }
    band_ = static_cast<const std::uint8_t*>(at);
    bandBytes_ = bytes;
    bandOffset_ = offset;
    guard_ = Guard(at, bytes, &torn_);
    if (guard_ < 0) {
      Unmap();
      throw std::bad_alloc();
    }
    // Not in the page cache (a first start after a reboot): read in order through one small
    // buffer, which the kernel's read-ahead turns into large requests, one band at a time.
    // Left to the cut, each page would wait for the disk on its own fault, the rows running
    // against the file's order; and the next band read beside this one slowed both.
    if (!Cached(at, bytes)) {
      constexpr std::size_t StripBytes = 1 << 20;
      const auto strip = std::make_unique_for_overwrite<std::uint8_t[]>(StripBytes);
      for (off_t done = offset, end = offset + off_t(bytes); done < end;) {
        const std::size_t want = std::size_t(std::min<off_t>(StripBytes, end - done));
        const ssize_t got = ::pread(fd_, strip.get(), want, done);
        if (got <= 0) break;  // the guard has the pages that cannot be read
        done += got;
      }
    }
    bandFirst_ = first;
    bandCount_ = count;
  }
  return band_ + (HeaderBytes + off_t(height_ - 1 - first) * row - bandOffset_) +
         std::ptrdiff_t(left) * 3;
}

void FileBitmap::CheckRead() const {
  if (!Unchanged()) Damaged();
}

bool FileBitmap::Unchanged() const {
  // Written to or cut short since it was taken, it no longer is the picture whose size and
  // earlier rows were used. Where timestamps count whole seconds a rewrite of the same size
  // keeps them: the watch hears every write, by any program, all the same.
  // Once changed, changed for good: the watch's event is read only once.
  if (torn_.load()) return false;
  char event[sizeof(inotify_event) + 256];
  struct stat now {};
  const bool same = ::read(watch_, event, sizeof event) <= 0 && ::fstat(fd_, &now) == 0 &&
                    now.st_size == opened_.st_size &&
                    now.st_mtim.tv_sec == opened_.st_mtim.tv_sec &&
                    now.st_mtim.tv_nsec == opened_.st_mtim.tv_nsec;
  if (!same) torn_.store(true);
  return same;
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
  CheckRead();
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
  // A file system that cannot map it leaves it to the decoder, which reads it.
  void* probe = ::mmap(nullptr, HeaderBytes, PROT_READ, MAP_PRIVATE, fd, 0);
  if (probe == MAP_FAILED) return Picture();
  ::munmap(probe, HeaderBytes);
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
