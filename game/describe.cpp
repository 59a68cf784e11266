// What a screen reader hears of the board: where each tile stands, and where the gap is.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

void frmPicturePuzzle::DescribeBoard() {
  // Read from the screen, not from the records, which a stop leaves behind.
  for (int h = 0; h < 16; ++h) {
    const std::string where = "Row " + rt::Str(h / 4 + 1) + ", column " + rt::Str(h % 4 + 1);
    bool covered = false;
    for (int t = 0; t < 15; ++t) {
      if (picImage(t).Left() == picHolder(h).Left() && picImage(t).Top() == picHolder(h).Top()) {
        picImage(t).SetAccessibleDescription(where);
        covered = true;
      }
    }
    // A holder under a tile cannot be seen, so it says nothing.
    picHolder(h).SetAccessibleName(covered ? "" : "Empty place");
    picHolder(h).SetAccessibleDescription(covered ? "" : where);
  }
}
