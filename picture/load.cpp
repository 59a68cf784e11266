// Loading a picture, cutting it into the sixteen preview cells, and keeping it as the default.
#include <new>

#include "picture/kept.h"
#include "runtime/basic.h"
#include "runtime/busy.h"
#include "runtime/files.h"
#include "runtime/forms.h"
#include "runtime/picture.h"
#include "ui/main/frmPicturePuzzle.h"

bool frmPicturePuzzle::LoadPuzzlePicture(std::string PicturePath, bool SaveAsDefault) {
  // Reading, cutting and keeping a large photo takes a moment.
  const rt::BusyPointer busy;
  try {
    // Shown only, not kept: four cells of 765 twips a side are all it is drawn at.
    const rt::Picture picture = SaveAsDefault ? rt::LoadPicture(PicturePath)
                                              : rt::LoadPicture(PicturePath, 4 * 765, 4 * 765);
    // 1.75 HIMETRIC per twip stands in for the exact 1.7639, so W and H come out about 0.8 %
    // above the picture's size in twips and the last row and column reach a little beyond it.
    const long W = static_cast<long>(rt::RoundHalfEven(picture.Width() / 1.75));
    const long H = static_cast<long>(rt::RoundHalfEven(picture.Height() / 1.75));
    const long Sy = static_cast<long>(rt::RoundHalfEven(H / 4.0));
    const long Sx = static_cast<long>(rt::RoundHalfEven(W / 4.0));
    // The bound H - 15 with the rounded step gives four rows at most, often fewer for tiny
    // pictures; k runs on across rows and cells past the last piece keep what they showed.
    // Every piece is cut before any shows: a picture that fails part-way, or whose file
    // changed while it was read, leaves every cell as it was.
    rt::PaintBatch cut;
    int k = 0;
    for (long y = 0; y <= H - 15; y += Sy) {
      for (long x = 0; x <= W - 15; x += Sx) {
        picImageShow(k).PaintPicture(picture, 0, 0, 765, 765, x, y, W / 4.0, H / 4.0);
        ++k;
      }
    }
    cut.Commit();
    PictureLoaded = true;
    if (SaveAsDefault) {
      // The cells and the tiles show the new picture before it is kept: the save writes the
      // whole bitmap through to the disk and holds the program until it has.
      PaintTiles();
      Refresh();
      bool kept = true;
      try {
        const std::string path = KeptPicturePath();
        rt::MakeFolder(path.substr(0, path.rfind('/')));
        rt::SavePicture(picture, path);
      } catch (const rt::Error&) {
        kept = false;
      } catch (const std::bad_alloc&) {
        kept = false;
      }
      // The player's load is said, whatever came of it: the dialog or the drop shows no sign.
      AnnouncePicture(kept ? 0 : PictureNotKept);
      return kept;
    }
    return true;
  } catch (const rt::Error& e) {
    if (SaveAsDefault) AnnouncePicture(e.Number());
    return false;
  } catch (const std::bad_alloc&) {
    if (SaveAsDefault) AnnouncePicture(rt::errOutOfMemory);
    return false;
  }
}
