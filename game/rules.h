// The rules of a move over the sixteen places of the board, as pure functions of what the
// window keeps in its controls: where each tile's record says it stands, and where it is shown.
#pragma once

#include <array>
#include <optional>

namespace rules {

inline constexpr int Places = 16;
inline constexpr int Tiles = 15;
inline constexpr int Side = 4;

// A tile's record: the place it stands on, or none before its first deal.
using Record = std::optional<int>;
using Records = std::array<Record, Tiles>;

// Indices one apart are neighbours across a row end too (3 and 4): that is what lets every
// deal be solved. The first and last places are not.
bool AreNeighbours(int a, int b);

enum class Arrow { Left, Right, Up, Down };
// The place whose tile the arrow slides into the gap, seen from the gap: Left brings the one
// after it. None past the board's first or last place; a row end is no edge, as for a drag.
std::optional<int> ArrowSource(int gap, Arrow arrow);

// The tile whose record names the place; the first, should two name it.
std::optional<int> TileOn(const Records& records, int place);
// The first place no record names: with fifteen tiles there is always one.
int GapOf(const Records& records);
// Every tile records its home. An unplaced tile counts as standing on place 0, as its empty
// record reads as a number; after a deal none is unplaced.
bool IsSolved(const Records& records);

// Where the controls stand on screen, in twips.
struct Spot {
  int left = 0, top = 0;
  bool operator==(const Spot&) const = default;
};
struct Screen {
  std::array<Spot, Places> places;
  std::array<Spot, Tiles> tiles;
};
// The place a tile is shown on: the one whose corner it stands at, if any.
std::optional<int> PlaceShowing(const Screen& screen, int tile);
// The tile shown on a place: the last in stacking order, should two stand there.
std::optional<int> TileShownOn(const Screen& screen, int place);

}  // namespace rules
