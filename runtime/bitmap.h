// Inside the runtime: the bitmap layout the game keeps its picture in, read from a memory map.
#pragma once

#include <memory>
#include <string>

#include "runtime/cut.h"
#include "runtime/picture.h"

class QImage;

namespace rt::detail {

// A 24-bit, bottom-up, uncompressed bitmap with the plain 40-byte header and no palette, as
// SavePicture writes it. Its rows are cut straight from the file's pages: no decode, and no
// 32-bit copy of a picture that may be 150 MB.
class MappedBitmap {
 public:
  MappedBitmap(const MappedBitmap&) = delete;
  MappedBitmap& operator=(const MappedBitmap&) = delete;
  ~MappedBitmap();

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelRows Rows() const;
  // Top-down RGB32, for the uses that want an image; null when memory runs out.
  QImage ToImage() const;

 private:
  friend Picture LoadOwnBitmap(const std::string& path, long long maxBytes);
  MappedBitmap() = default;
  void* map_ = nullptr;
  std::size_t length_ = 0;
  int width_ = 0, height_ = 0;
};

// No picture when the file is not in that layout: Qt's reader judges it. Raises Error 481
// when it is, but its rows are cut short or it is larger than maxBytes would hold at 32 bits,
// as the general path refuses it; std::bad_alloc when it cannot be mapped.
Picture LoadOwnBitmap(const std::string& path, long long maxBytes);

}  // namespace rt::detail
