// The busy pointer while a picture is read, cut and kept, and the pointer back afterwards on
// every way out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "runtime/busy.h"
#include "tests/support/harness.h"

namespace {

bool Busy() {
  const QCursor* c = QGuiApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

TEST(BusyPointer, ShowsWhileItLivesAndNests) {
  ASSERT_FALSE(Busy());
  {
    rt::BusyPointer outer;
    EXPECT_TRUE(Busy());
    {
      rt::BusyPointer inner;
      EXPECT_TRUE(Busy());
    }
    EXPECT_TRUE(Busy());
  }
  EXPECT_FALSE(Busy());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(BusyPointer, ComesBackAfterEveryPictureLoadGoodOrBad) {
  GameFixture game(true);
  game.Start();
  const QString good = game.appDir.filePath("good.bmp");
  const QString broken = game.appDir.filePath("broken.jpg");
  WriteCellPicture(good, 40, 40);
  WriteBytes(broken, "\xFF\xD8\xFF not a picture");
  struct Case {
    QString path;
    bool keep;
    bool loads;
  } cases[] = {{good, true, true},
               {good, false, true},
               {broken, true, false},
               {game.appDir.filePath("missing.gif"), true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(PuzzleTestAccess::LoadPuzzlePicture(game.main, c.path.toStdString(), c.keep),
              c.loads);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  // The picture reads but cannot be kept: a folder of that name is in the way.
  ASSERT_TRUE(QFile::remove(game.appDir.filePath("Dove.jpg")));
  ASSERT_TRUE(QDir(game.AppDir()).mkdir("Dove.jpg"));
  PuzzleTestAccess::LoadPuzzlePicture(game.main, good.toStdString(), true);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
