// The game's windows opened and stopped before the first deal, as most game tests begin.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/harness.h"

// A test on the opened window; withDefaultPicture puts a picture beside the program first, so
// the tiles wear picture pieces.
class StartedGame : public ::testing::Test {
 protected:
  explicit StartedGame(bool withDefaultPicture = false) : game(withDefaultPicture) {}
  void SetUp() override { game.Start(); }
  GameFixture game;
  frmPicturePuzzle& f = game.main;
};
