// The rules of a move alone: no window and no Qt, every case a row.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/rules.h"

namespace {

using rules::Arrow;

// Records from a board written holder by holder, "15 5 3 ... 8" with '.' for the gap; a tile
// the text leaves out keeps an empty record.
rules::Records RecordsOf(const std::string& board) {
  rules::Records records;
  std::istringstream in(board);
  std::string cell;
  for (int h = 0; h < rules::Places && in >> cell; ++h)
    if (cell != ".") records[std::stoi(cell) - 1] = h;
  return records;
}

const std::string Solved = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 .";
const std::string Gap5 = "1 2 3 4 5 . 6 7 8 9 10 11 12 13 14 15";

TEST(Rules, NeighboursAreOneApartAcrossRowEndsOrOneRowApart) {
  struct Row {
    const char* name;
    int a, b;
    bool neighbours;
  };
  const Row rows[] = {
      {"side by side", 5, 6, true},
      {"one row apart", 5, 9, true},
      {"the row end 3 and the row start 4", 3, 4, true},
      {"the row end 11 and the row start 12", 11, 12, true},
      {"the first place and the one below", 0, 4, true},
      {"the last place and the one above", 15, 11, true},
      {"the last and the first place", 15, 0, false},
      {"diagonal", 5, 10, false},
      {"two apart", 5, 7, false},
      {"two rows apart", 1, 9, false},
      {"a place and itself", 6, 6, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(rules::AreNeighbours(r.a, r.b), r.neighbours);
    EXPECT_EQ(rules::AreNeighbours(r.b, r.a), r.neighbours);
  }
}

TEST(Rules, EveryPlaceHasTheNeighboursOfTheBoardWithItsRowEndsJoined) {
  // Chained row by row the sixteen places are one line, folded into four rows: two or three
  // neighbours along it at its ends, four inside, less those one row away off the board.
  for (int a = 0; a < rules::Places; ++a) {
    SCOPED_TRACE(a);
    int count = 0;
    for (int b = 0; b < rules::Places; ++b) count += rules::AreNeighbours(a, b);
    const int along = (a > 0) + (a < rules::Places - 1);
    const int across = (a >= rules::Side) + (a < rules::Places - rules::Side);
    EXPECT_EQ(count, along + across);
  }
}

TEST(Rules, AnArrowTakesTheTileBesideTheGapInItsDirection) {
  struct Row {
    const char* name;
    int gap;
    Arrow arrow;
    std::optional<int> from;
  };
  const Row rows[] = {
      {"Left brings the one after the gap", 5, Arrow::Left, 6},
      {"Right the one before it", 5, Arrow::Right, 4},
      {"Up the one below", 5, Arrow::Up, 9},
      {"Down the one above", 5, Arrow::Down, 1},
      {"Left at the row end brings 4 into 3", 3, Arrow::Left, 4},
      {"Right at the row start brings 11 into 12", 12, Arrow::Right, 11},
      {"Left with the gap at 15", 15, Arrow::Left, std::nullopt},
      {"Up with the gap at 15", 15, Arrow::Up, std::nullopt},
      {"Right with the gap at 0", 0, Arrow::Right, std::nullopt},
      {"Down with the gap at 0", 0, Arrow::Down, std::nullopt},
      {"Down with the gap at 2", 2, Arrow::Down, std::nullopt},
      {"Up with the gap at 13", 13, Arrow::Up, std::nullopt},
      {"Up with the gap at 11", 11, Arrow::Up, 15},
      {"no gap on the board", 16, Arrow::Right, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::optional<int> from = rules::ArrowSource(r.gap, r.arrow);
    EXPECT_EQ(from, r.from);
    // Whatever an arrow brings, a drag could bring too.
    if (from) {
      EXPECT_TRUE(rules::AreNeighbours(*from, r.gap));
    }
  }
}

TEST(Rules, TheTileOnAPlaceAndTheGapComeFromTheRecords) {
  struct Row {
    const char* name;
    rules::Records records;
    int place;
    std::optional<int> tile;
    int gap;
  };
  rules::Records twice = RecordsOf(Solved);
  twice[9] = 3;  // tiles 4 and 10 both record holder 3
  const Row rows[] = {
      {"the first deal", RecordsOf("15 5 3 14 6 . 10 9 7 4 11 13 1 12 2 8"), 0, 14, 5},
      {"the first deal's gap", RecordsOf("15 5 3 14 6 . 10 9 7 4 11 13 1 12 2 8"), 5, std::nullopt,
       5},
      {"solved", RecordsOf(Solved), 14, 14, 15},
      {"the gap at the first place", RecordsOf(". 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"), 0,
       std::nullopt, 0},
      // An empty record is no place, though its text would read as 0.
      {"before the first deal", rules::Records{}, 0, std::nullopt, 0},
      {"two on one place: the first", twice, 3, 3, 9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(rules::TileOn(r.records, r.place), r.tile);
    EXPECT_EQ(rules::GapOf(r.records), r.gap);
  }
}

TEST(Rules, SolvedMeansEveryTileRecordsItsHome) {
  struct Row {
    const char* name;
    rules::Records records;
    bool solved;
  };
  auto with = [](int tile, rules::Record record) {
    rules::Records records = RecordsOf(Solved);
    records[tile] = record;
    return records;
  };
  const Row rows[] = {
      {"every tile home", RecordsOf(Solved), true},
      {"one move from solved", RecordsOf("1 2 3 4 5 6 7 8 9 10 11 12 13 14 . 15"), false},
      {"the first tile on the gap's place", with(0, 15), false},
      {"a middle tile on the gap's place", with(7, 15), false},
      {"the last tile on the gap's place", with(14, 15), false},
      {"the gap at the first place", RecordsOf(". 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"), false},
      // The check compares numbers only: an empty record reads 0, tile 1's home.
      {"the first tile unplaced", with(0, std::nullopt), true},
      {"nothing placed", rules::Records{}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(rules::IsSolved(r.records), r.solved);
  }
}

TEST(Rules, TheTileShownOnAPlaceIsTheOneStandingAtItsCorner) {
  rules::Screen screen;
  for (int h = 0; h < rules::Places; ++h)
    screen.places[h] = {75 + 750 * (h % 4), 75 + 750 * (h / 4)};
  for (int t = 0; t < rules::Tiles; ++t) screen.tiles[t] = screen.places[t];
  screen.tiles[4] = screen.places[15];                                  // tile 5 moved into the gap
  screen.tiles[9] = screen.places[0];                                   // tile 10 on top of tile 1
  screen.tiles[2] = {screen.places[2].left + 1, screen.places[2].top};  // beside every place
  struct Row {
    const char* name;
    int place;
    std::optional<int> tile;
  };
  const Row rows[] = {
      {"a tile at home", 1, 1},
      {"a tile moved", 15, 4},
      {"the place it left", 4, std::nullopt},
      {"two on one place: the later in front", 0, 9},
      {"a tile a twip off", 2, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(rules::TileShownOn(screen, r.place), r.tile);
  }
  EXPECT_EQ(rules::PlaceShowing(screen, 4), 15);
  EXPECT_EQ(rules::PlaceShowing(screen, 0), 0);
  EXPECT_EQ(rules::PlaceShowing(screen, 9), 0);
  EXPECT_EQ(rules::PlaceShowing(screen, 2), std::nullopt);
}

}  // namespace
