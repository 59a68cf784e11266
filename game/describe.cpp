// What a screen reader hears of the board and the preview: where each tile stands, where the
// gap is, which piece of the picture each cell shows; and what a start, a stop, a move, the
// board key or a picture's load changed. Every text it hears of the main window is here.
#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

namespace {

std::string Row(int h) { return rt::Str(h / rules::Side + 1); }
std::string Column(int h) { return rt::Str(h % rules::Side + 1); }
std::string Where(int h) {
  return rt::Arg(rt::Tr("frmPicturePuzzle", "Row %1, column %2"), {Row(h), Column(h)});
}

// The gap as shown: a stop leaves the records behind, the screen shows every tile home.
int GapShown(const rules::Screen& screen) {
  for (int h = 0; h < rules::Places; ++h)
    if (!rules::TileShownOn(screen, h)) return h;
  return rules::Places - 1;
}

}  // namespace

void frmPicturePuzzle::DescribeBoard(int moved) {
  // Read from the screen, not from the records, which a stop leaves behind.
  const rules::Screen screen = ShownBoard();
  const int gap = GapShown(screen);
  for (int h = 0; h < rules::Places; ++h) {
    for (int t = 0; t < rules::Tiles; ++t)
      if (rules::PlaceShowing(screen, t) == h) picImage(t).SetAccessibleDescription(Where(h));
    // A place under a tile speaks as the tile on it.
    picHolder(h).SetAccessibleName(
        rules::TileShownOn(screen, h) ? "" : rt::Tr("frmPicturePuzzle", "Empty place"));
    // The place a move went to, which has the focus, says where the gap went: the two places
    // the move changed, in one breath.
    picHolder(h).SetAccessibleDescription(
        h == moved
            ? rt::Arg(rt::Tr("frmPicturePuzzle", "Row %1, column %2. Gap row %3, column %4."),
                      {Row(h), Column(h), Row(gap), Column(gap)})
            : Where(h));
  }
}

void frmPicturePuzzle::DescribeWin(int moved) {
  // Said again whenever the place has the focus, after the message too.
  picHolder(moved).SetAccessibleDescription(
      rt::Arg(rt::Tr("frmPicturePuzzle", "Row %1, column %2. Solved in %3 moves, time %4."),
              {Row(moved), Column(moved), lblMoveCount.Caption(), lblTime.Caption()}));
  // The message comes at once, and a screen reader drops the focus change it overtakes:
  // the winning move is told apart, before the message.
  const std::optional<int> t = rules::TileShownOn(ShownBoard(), moved);
  Announce(rt::Arg(
      rt::Tr("frmPicturePuzzle", "Tile %1, row %2, column %3. Solved in %4 moves, time %5."),
      {rt::Str(t.value_or(0) + 1), Row(moved), Column(moved), lblMoveCount.Caption(),
       lblTime.Caption()}));
}

void frmPicturePuzzle::DescribePreview() {
  for (int i = 0; i < 16; ++i)
    picImageShow(i).SetAccessibleName(
        PictureLoaded ? rt::Arg(rt::Tr("frmPicturePuzzle", "Picture piece, %1"), {Where(i)})
                      : rt::Tr("frmPicturePuzzle", "Blank"));
}

void frmPicturePuzzle::AnnounceGame(bool started) {
  if (!started) {
    Announce(rt::Tr("frmPicturePuzzle", "Game stopped, all tiles back in place"));
    return;
  }
  Announce(rt::Arg(rt::Tr("frmPicturePuzzle", "Game started, gap at %1"),
                   {Where(rules::GapOf(TileRecords()))}));
}

void frmPicturePuzzle::ReadBoard() {
  const rules::Screen screen = ShownBoard();
  std::string board;
  for (int row = 0; row < rules::Side; ++row) {
    std::string cells;
    for (int h = row * rules::Side; h < (row + 1) * rules::Side; ++h) {
      const std::optional<int> t = rules::TileShownOn(screen, h);
      const std::string cell = t ? rt::Str(*t + 1) : rt::Tr("frmPicturePuzzle", "gap");
      cells = cells.empty() ? cell : rt::Arg(rt::Tr("frmPicturePuzzle", "%1, %2"), {cells, cell});
    }
    const std::string line =
        rt::Arg(rt::Tr("frmPicturePuzzle", "Row %1: %2."), {rt::Str(row + 1), cells});
    board = board.empty() ? line : board + " " + line;
  }
  Announce(board);
}

void frmPicturePuzzle::AnnouncePicture(int outcome) {
  std::string why;
  switch (outcome) {
    case 0: return Announce(rt::Tr("frmPicturePuzzle", "Picture loaded"));
    case PictureNotKept:
      return Announce(rt::Tr("frmPicturePuzzle",
                             "Picture loaded, but it could not be kept for the next start"));
    case rt::errFileNotFound: why = rt::Tr("frmPicturePuzzle", "the file is not there"); break;
    case rt::errPathFileAccess: why = rt::Tr("frmPicturePuzzle", "the file cannot be read"); break;
    case rt::errOutOfMemory: why = rt::Tr("frmPicturePuzzle", "not enough memory"); break;
    default: why = rt::Tr("frmPicturePuzzle", "the file holds no picture the game can read");
  }
  Announce(rt::Arg(rt::Tr("frmPicturePuzzle", "Picture not loaded: %1"), {why}));
}
