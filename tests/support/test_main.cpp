// Test programs run with a real QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/app.h"
#include "tests/support/harness.h"

int main(int argc, char** argv) {
  QuietOffscreenWarnings();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UsePrivateHome();
  rt::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
