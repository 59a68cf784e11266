// Loading a picture, cutting it into the sixteen preview cells, and keeping it as the default.
#include <new>

#include "runtime/basic.h"
#include "runtime/picture.h"
#include "ui/main/frmPicturePuzzle.h"

bool frmPicturePuzzle::LoadPuzzlePicture(std::string PicturePath, bool SaveAsDefault) {
  try {
    // Shown only, not kept: four cells of 765 twips a side are all it is drawn at.
    const rt::Picture picture =
        SaveAsDefault ? rt::LoadPicture(PicturePath) : rt::LoadPicture(PicturePath, 4 * 765, 4 * 765);
    // 1.75 HIMETRIC per twip stands in for the exact 1.7639, so W and H come out about 0.8 %
    // above the picture's size in twips and the last row and column reach a little beyond it.
    const long W = static_cast<long>(rt::RoundHalfEven(picture.Width() / 1.75));
    const long H = static_cast<long>(rt::RoundHalfEven(picture.Height() / 1.75));
    const long Sy = static_cast<long>(rt::RoundHalfEven(H / 4.0));
    const long Sx = static_cast<long>(rt::RoundHalfEven(W / 4.0));
    // The bound H - 15 with the rounded step gives four rows at most, often fewer for tiny
    // pictures; k runs on across rows and cells past the last piece keep what they showed.
    int k = 0;
    for (long y = 0; y <= H - 15; y += Sy) {
      for (long x = 0; x <= W - 15; x += Sx) {
        picImageShow(k).PaintPicture(picture, 0, 0, 765, 765, x, y, W / 4.0, H / 4.0);
        ++k;
      }
    }
    PictureLoaded = true;
    if (SaveAsDefault) rt::SavePicture(picture, rt::App::Path() + "/Dove.jpg");
    return true;
  } catch (const rt::Error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
