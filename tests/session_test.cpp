// A whole session as a player has it; in the sanitizer build LeakSanitizer checks its end.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "runtime/basic.h"
#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"
#include "tests/support/started_game.h"

namespace {

TEST(Session, TenPicturesAGameAndAboutLeaveNothingBehind) {
  GameFixture game(true);
  game.Start();
  frmPicturePuzzle& f = game.main;
  ASSERT_TRUE(f.PictureLoaded);
  // Some pictures are narrower than the four columns of cells, such as 1 x 100 and 3 x 3. Even
  // indexes are written as JPEG and odd ones as BMP, so the 64 x 64 picture is a JPEG and the 1 x
  // 100 one a BMP.
  const std::vector<QSize> sizes = {{64, 64},     {1, 100}, {100, 2},    {640, 480}, {480, 640},
                                    {1600, 1200}, {3, 3},   {2000, 500}, {799, 601}, {4000, 3000}};
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(i);
    const QString path =
        game.appDir.filePath(QString("picture%1.%2").arg(i).arg(i % 2 ? "bmp" : "jpg"));
    WriteCellPicture(path, sizes[i].width(), sizes[i].height(), i % 2 ? "BMP" : "JPEG");
    // Queue the answer before choosing the menu: ShowOpen takes the front of the queue and returns
    // no file when it is empty.
    game.host.openAnswers.push_back(path.toStdString());
    ChooseMenu(f.mnuSelectPicture);
    QFile kept(game.appDir.filePath("Dove.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The fixture wrote Dove.jpg as JPEG, so on the first pass these two bytes show that the
    // chosen picture replaced it as a bitmap.
    EXPECT_EQ(kept.read(2), "BM");
  }
  ClickButton(f.cmdStart);
  ASSERT_EQ(BoardText(f), FirstDeal);
  DragAlong(f, {CenterOf(f.picHolder(FirstDealGap - 1)), CenterOf(f.picHolder(FirstDealGap))});
  EXPECT_EQ(f.lblMoveCount.Caption(), "1");
  rt::testing::AdvanceClock(1500);
  ClickButton(f.cmdStop);
  ClickButton(f.cmdStart);
  EXPECT_EQ(f.lblMoveCount.Caption(), "0");
  // Replaces the fixture's handler, which only advances the clock for the splash, so it must be
  // set after Start.
  game.host.onModal = [&](rt::Form&) {
    ClickButton(game.about.cmdInfo);
    ClickButton(game.about.cmdOK);
  };
  ChooseMenu(f.mnuAbout);
  EXPECT_FALSE(game.about.IsLoaded());
  ClickButton(f.cmdExit);
  EXPECT_FALSE(f.IsLoaded());
}

}  // namespace
