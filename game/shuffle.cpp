// The deal at the start of every game.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::ShuffleTiles() {
  // Records of a stopped game must not block holders the tiles no longer stand on.
  for (int i = 0; i < 15; ++i) picImage(i).SetTag("");
  for (int i = 0; i < 15; ++i) {
    // Rounding, not truncation: holders 0 and 15 get half a unit each, the rest a whole one.
    // No parity fix is needed, since moves across a row end make every deal solvable.
    short h;
    do {
      h = rt::CInt(rt::Rnd() * 15);
    } while (IsHolderOccupied(h));
    MoveTileToHolder(i, h);
  }
}
