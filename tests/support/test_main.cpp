// Test programs run with a real QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>

#include "runtime/app.h"
#include "tests/support/harness.h"

int main(int argc, char** argv) {
  QuietOffscreenWarnings();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    const QString dir = QDir::temp().filePath("tavro-xdg");
    QDir().mkpath(dir);
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", dir.toLocal8Bit().constData(), 1);
  }
  rt::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
