// The rules of a move: no window and no run time, so a table test can hold every case.
#include "game/rules.h"

#include <cstdlib>

namespace rules {

bool AreNeighbours(int a, int b) { return std::abs(a - b) == 1 || std::abs(a - b) == Side; }

std::optional<int> ArrowSource(int gap, Arrow arrow) {
  int step = 0;
  switch (arrow) {
    case Arrow::Left: step = 1; break;
    case Arrow::Right: step = -1; break;
    case Arrow::Up: step = Side; break;
    case Arrow::Down: step = -Side; break;
  }
  const int from = gap + step;
  if (gap < 0 || gap >= Places || from < 0 || from >= Places) return std::nullopt;
  return from;
}

std::optional<int> TileOn(const Records& records, int place) {
  for (int t = 0; t < Tiles; ++t)
    if (records[t] == place) return t;
  return std::nullopt;
}

int GapOf(const Records& records) {
  int gap = 0;
  while (gap < Places - 1 && TileOn(records, gap)) ++gap;
  return gap;
}

bool IsSolved(const Records& records) {
  // The last place needs no look: with every tile at home it can only be the gap.
  for (int t = 0; t < Tiles; ++t)
    if (records[t].value_or(0) != t) return false;
  return true;
}

std::optional<int> PlaceShowing(const Screen& screen, int tile) {
  for (int h = 0; h < Places; ++h)
    if (screen.tiles[tile] == screen.places[h]) return h;
  return std::nullopt;
}

std::optional<int> TileShownOn(const Screen& screen, int place) {
  std::optional<int> on;
  for (int t = 0; t < Tiles; ++t)
    if (screen.tiles[t] == screen.places[place]) on = t;
  return on;
}

}  // namespace rules
