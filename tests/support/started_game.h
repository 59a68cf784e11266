// The game's windows opened and stopped before the first deal, and that deal by name.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/harness.h"

// The first deal after the fixed random start, holder by holder. Its gap is holder 5, with a
// tile on every side of it: 5 left, 10 right, 14 above, 4 below.
inline const std::string FirstDeal = "15 5 3 14 6 . 10 9 7 4 11 13 1 12 2 8";
inline const int FirstDealGap = GapIn(FirstDeal);

// A test on the opened window; withDefaultPicture puts a picture beside the program first, so
// the tiles wear picture pieces.
class StartedGame : public ::testing::Test {
 protected:
  explicit StartedGame(bool withDefaultPicture = false) : game(withDefaultPicture) {}
  void SetUp() override { game.Start(); }
  GameFixture game;
  frmPicturePuzzle& f = game.main;
};
