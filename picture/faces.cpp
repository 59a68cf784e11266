// The faces of the fifteen tiles: a piece of the picture, or a number.
#include "runtime/picture.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::PaintTiles() {
  for (int i = 0; i < 15; ++i) {
    picImage(i).SetPicture(rt::LoadPicture());
    picImage(i).Cls();
  }
  const bool pictureFaces = chkUsePic.Value() == rt::vbChecked && PictureLoaded;
  for (int i = 0; i < 15; ++i) {
    // A face belongs to the tile, wherever it stands: tile i wears piece i or number i + 1.
    if (pictureFaces) picImage(i).PaintPicture(picImageShow(i).Image(), 0, 0);
    else picImage(i).Print(i + 1);
  }
  DescribePreview();
}
