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
  // Size in whole HIMETRIC (0.01 mm), at 96 pixels per inch whatever resolution the file states.
  double Width() const;
  double Height() const;
  int PixelWidth() const;
  int PixelHeight() const;

 private:
  friend struct detail::PictureAccess;
  std::shared_ptr<const detail::PictureData> data_;
};

// The one limit on a picture's size, in pixels, which loading from the dialog, loading at
// start-up and keeping the picture all obey: what the game keeps, the next start loads.
// 2^28 pixels, a square of 16384: room for every phone photo (200 megapixels at most), every
// camera's single shot (151) and its pixel-shift composites (240), and panoramas such as
// 40000 x 6700. It is also the most Qt's bitmap reader reads back, and 1 GiB at 32 bits a pixel.
inline constexpr long long MaxPicturePixels = 1LL << 28;

// No picture, as LoadPicture() without a path.
Picture LoadPicture();
// By content, not by name, in the decoder process (every file but one in the game's own bitmap
// layout, whose rows are read as they are cut): a decoder's crash, hang or blow-up is an
// invalid picture, never the game's. Raises Error (53 file not found, 75 not a regular file,
// 481 invalid picture).
Picture LoadPicture(const std::string& path);
// For drawing only, never to be saved: a picture that will be drawn no larger than drawnWidth
// x drawnHeight twips may be decoded smaller, keeping at least the screen's pixels for that
// size. Width and Height still give the whole picture's size.
Picture LoadPicture(const std::string& path, int drawnWidth, int drawnHeight);
// Readies a LoadPicture of a file from outside the game ahead of it, so that the load finds its
// decoder started and waiting: as a dialog to pick a picture opens, or a file is dragged over.
void PrepareLoadPicture();
// A picture the game ships with, read in the game's own process by Qt's readers: its own files,
// not the player's. Raises Error 481 when it cannot be read.
Picture LoadShippedPicture(const std::string& path);
// The decoder program, where the installed layout puts it; by default beside the program.
void UsePictureDecoder(const std::string& program);
// Writes a 24-bit Windows bitmap; replaces the file only once the whole new one is written,
// so a failed write leaves the old file as it was. What stands at the path is replaced, never
// written through: a symbolic link there is replaced, its target untouched. Raises Error 75
// on failure.
void SavePicture(const Picture& picture, const std::string& path);
// Removes what a save to that path left beside it when it was killed before it ended, and
// nothing else: no file a save still running, here or in another process, is writing.
void RemoveUnfinishedSaves(const std::string& path);

}  // namespace rt
