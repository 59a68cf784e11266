// Pictures as the run time hands them around: loaded from files, or copied from a drawing.
#pragma once

#include <memory>
#include <string>

namespace rt {

namespace detail {
struct PictureData;
struct PictureAccess;
}  // namespace detail

class Picture {
 public:
  // No picture.
  Picture();
  bool IsEmpty() const;
  // Size in HIMETRIC (0.01 mm), at 96 pixels per inch whatever resolution the file states.
  double Width() const;
  double Height() const;
  int PixelWidth() const;
  int PixelHeight() const;

 private:
  friend struct detail::PictureAccess;
  std::shared_ptr<const detail::PictureData> data_;
};

inline constexpr double HimetricPerPixel = 2540.0 / 96.0;

// No picture, as LoadPicture() without a path.
Picture LoadPicture();
// By content, not by name. Raises Error (53 file not found, 481 invalid picture).
Picture LoadPicture(const std::string& path);
// For drawing only, never to be saved: a picture that will be drawn no larger than drawnWidth
// x drawnHeight twips may be decoded smaller, keeping at least the screen's pixels for that
// size. Width and Height still give the whole picture's size.
Picture LoadPicture(const std::string& path, int drawnWidth, int drawnHeight);
// Writes a 24-bit Windows bitmap; replaces the file only once the whole new one is written,
// so a failed write leaves the old file as it was. Raises Error 75 on failure.
void SavePicture(const Picture& picture, const std::string& path);

}  // namespace rt
