// Inside the runtime: the bitmap layout the game keeps its picture in, read from the file as it is
// cut.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "runtime/internal/cut.h"
#include "runtime/picture.h"

class QImage;

namespace rt::detail {

// A 24-bit, bottom-up, uncompressed bitmap with the plain 40-byte header and no palette, as
// SavePicture writes it. Its rows are read a band at a time as they are cut: no decode, no
// 32-bit copy of a picture that may be 150 MB, and no memory map, whose pages turn a file that
// another program cuts short, or that the disk cannot read, into a signal. A band that cannot
// be read whole, or a file changed since it was taken, is damage.
class FileBitmap final : public RowSource {
 public:
  FileBitmap(const FileBitmap&) = delete;
  FileBitmap& operator=(const FileBitmap&) = delete;
  ~FileBitmap() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelRows Rows() const;
  // False once the file has been written to, cut short or changed in size or time since it
  // was taken.
  bool Unchanged() const;
  // Top-down RGB32, for the uses that want an image; null when memory runs out. Raises Error
  // 481 when the file no longer holds its rows.
  QImage ToImage() const;

  const std::uint8_t* Read(int first, int count, int left, int width,
                           std::ptrdiff_t& stride) const override;
  int BandRows(int width) const override;

 private:
  friend Picture LoadOwnBitmap(int& fd, const struct stat& info, long long maxBytes);
  FileBitmap() = default;
  int fd_ = -1;
  int watch_ = -1;         // an inotify watch of every write to the file
  struct stat opened_ {};  // what the file was when it was taken: a change since is damage
  int width_ = 0, height_ = 0;
  // The rows last read, whole and bottom-up as the file holds them.
  mutable std::uint8_t* band_ = nullptr;
  mutable std::size_t bandBytes_ = 0;
  mutable int bandFirst_ = 0, bandCount_ = 0;
};

// The open regular file, whose state it was opened in is `info`: no picture when it is not in
// that layout, and the decoder judges it. Raises Error 481 when it is, but its rows are cut
// short or it is larger than maxBytes would hold at 32 bits, as the decoder refuses it. Takes
// the descriptor (fd becomes -1) for the picture it returns.
Picture LoadOwnBitmap(int& fd, const struct stat& info, long long maxBytes);

}  // namespace rt::detail
