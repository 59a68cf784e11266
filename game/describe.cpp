// What a screen reader hears of the board and the preview: where each tile stands, where the
// gap is, which piece of the picture each cell shows; and what a start, a stop, a move, the
// board key or a picture's load changed. Every text it hears of the main window is here, each
// a whole sentence with its numbers filled in, as a translation would take it.
#include <initializer_list>

#include "runtime/basic.h"
#include "ui/main/frmPicturePuzzle.h"

namespace {

// "%1" to "%9" in the text take the values in order.
std::string Fill(const std::string& text, std::initializer_list<std::string> values) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char d = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '%' && d >= '1' && d <= '9' && size_t(d - '1') < values.size()) {
      out += values.begin()[d - '1'];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Row(int h) { return rt::Str(h / rules::Side + 1); }
std::string Column(int h) { return rt::Str(h % rules::Side + 1); }
std::string Where(int h) { return Fill("Row %1, column %2", {Row(h), Column(h)}); }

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
    picHolder(h).SetAccessibleName(rules::TileShownOn(screen, h) ? "" : "Empty place");
    // The place a move went to, which has the focus, says where the gap went: the two places
    // the move changed, in one breath.
    picHolder(h).SetAccessibleDescription(h == moved
                                              ? Fill("Row %1, column %2. Gap row %3, column %4.",
                                                     {Row(h), Column(h), Row(gap), Column(gap)})
                                              : Where(h));
  }
}

void frmPicturePuzzle::DescribeWin(int moved) {
  // Said with the winning move, before the message, and again whenever the place has the focus.
  picHolder(moved).SetAccessibleDescription(
      Fill("Row %1, column %2. Solved in %3 moves, time %4.",
           {Row(moved), Column(moved), lblMoveCount.Caption(), lblTime.Caption()}));
}

void frmPicturePuzzle::DescribePreview() {
  for (int i = 0; i < 16; ++i)
    picImageShow(i).SetAccessibleName(
        PictureLoaded ? Fill("Picture piece, Row %1, column %2", {Row(i), Column(i)}) : "Blank");
}

void frmPicturePuzzle::AnnounceGame(bool started) {
  if (!started) {
    Announce("Game stopped, all tiles back in place");
    return;
  }
  Announce(Fill("Game started, gap at %1", {Where(rules::GapOf(TileRecords()))}));
}

void frmPicturePuzzle::ReadBoard() {
  const rules::Screen screen = ShownBoard();
  std::string board;
  for (int row = 0; row < rules::Side; ++row) {
    std::string cells;
    for (int h = row * rules::Side; h < (row + 1) * rules::Side; ++h) {
      const std::optional<int> t = rules::TileShownOn(screen, h);
      cells += (cells.empty() ? "" : ", ") + (t ? rt::Str(*t + 1) : std::string("gap"));
    }
    board += (board.empty() ? "" : " ") + Fill("Row %1: %2.", {rt::Str(row + 1), cells});
  }
  Announce(board);
}

void frmPicturePuzzle::AnnouncePicture(bool shown, bool kept, const std::string& why) {
  if (!shown) Announce(Fill("Picture not loaded: %1", {why}));
  else if (!kept) Announce(Fill("Picture loaded, but not kept for the next start: %1", {why}));
  else Announce("Picture loaded");
}
