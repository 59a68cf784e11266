// Where the player's last picture is kept: the program's folder when the player may write
// there, else the player's data folder; start-up falls back to the shipped picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "picture/kept.h"
#include "runtime/basic.h"
#include "runtime/files.h"
#include "runtime/qt_testing.h"
#include "runtime/testing.h"
#include "tests/support/harness.h"

namespace {

void WriteSolid(const QString& path, QColor colour) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(colour);
  image.save(path, "BMP");
}
QColor CellCentre(frmPicturePuzzle& f, int k) {
  return GrabClient(f).pixelColor(CenterOf(f.picImageShow(k)));
}

// Sets a variable for one test and puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value, bool unset = false)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    unset ? qunsetenv(name) : qputenv(name, value);
  }
  ~ScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// Root may write anywhere; a folder the player cannot write needs the player's ids.
class AsPlayer {
 public:
  AsPlayer() : wasRoot_(geteuid() == 0) {
    if (wasRoot_) {
      EXPECT_EQ(seteuid(65534), 0);
    }
  }
  ~AsPlayer() {
    if (wasRoot_) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }

 private:
  bool wasRoot_;
};

class KeptPicture : public ::testing::Test {
 protected:
  KeptPicture() { chmod(QFile::encodeName(data.path()).constData(), 0777); }
  QString DataKept() const { return data.filePath("tavro-puzzle/Dove.jpg"); }
  void Pick(GameFixture& game, const QString& path) {
    game.host.openAnswers.push_back(path.toStdString());
    ChooseMenu(game.main.mnuSelectPicture);
  }
  QTemporaryDir data;
  QTemporaryDir pictures;
  ScopedEnv xdg{"XDG_DATA_HOME", data.path().toLocal8Bit()};
};

TEST_F(KeptPicture, AWritableProgramFolderKeepsItBesideTheProgram) {
  GameFixture game(true);
  game.Start();
  WriteSolid(pictures.filePath("red.bmp"), Qt::red);
  Pick(game, pictures.filePath("red.bmp"));
  EXPECT_TRUE(Bytes(game.appDir.filePath("Dove.jpg")).startsWith("BM"));
  EXPECT_FALSE(QFile::exists(data.filePath("tavro-puzzle")));
  EXPECT_EQ(StartupPicturePath(), game.appDir.filePath("Dove.jpg").toStdString());
}

TEST_F(KeptPicture, AFolderThePlayerCannotWriteKeepsItInTheDataFolderAndStartsFromIt) {
  GameFixture game(true);
  const QByteArray shipped = Bytes(game.appDir.filePath("Dove.jpg"));
  chmod(QFile::encodeName(game.AppDir()).constData(), 0555);
  WriteSolid(pictures.filePath("red.bmp"), Qt::red);
  chmod(QFile::encodeName(pictures.path()).constData(), 0755);
  {
    AsPlayer player;
    // Nothing kept yet: the shipped picture.
    EXPECT_EQ(StartupPicturePath(), game.appDir.filePath("Dove.jpg").toStdString());
    game.Start();
    EXPECT_TRUE(game.main.PictureLoaded);
    Pick(game, pictures.filePath("red.bmp"));
    EXPECT_TRUE(Bytes(DataKept()).startsWith("BM"));
    EXPECT_EQ(Bytes(game.appDir.filePath("Dove.jpg")), shipped);
    EXPECT_EQ(KeptPicturePath(), DataKept().toStdString());
    EXPECT_EQ(StartupPicturePath(), DataKept().toStdString());

    // The next start shows the kept picture, not the shipped one.
    game.main.Unload();
    game.about.Unload();
    ScriptedHost host;
    host.onModal = [](rt::Form&) { rt::testing::AdvanceClock(2000); };
    frmAbout about;
    frmPicturePuzzle again{about};
    again.Load();
    again.Show();
    EXPECT_TRUE(again.PictureLoaded);
    EXPECT_EQ(CellCentre(again, 5), QColor(Qt::red));
    again.Unload();
    about.Unload();
  }
  chmod(QFile::encodeName(game.AppDir()).constData(), 0755);
}

TEST_F(KeptPicture, ADamagedKeptPictureFallsBackToTheShippedOne) {
  GameFixture game(true);
  chmod(QFile::encodeName(game.AppDir()).constData(), 0555);
  QDir(data.path()).mkpath("tavro-puzzle");
  QFile broken(DataKept());
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("BM and nothing more");
  broken.close();
  {
    AsPlayer player;
    game.Start();
    EXPECT_TRUE(game.main.PictureLoaded);
    const QColor shown = CellCentre(game.main, 0), shipped = CellColour(0);
    EXPECT_LE(std::abs(shown.red() - shipped.red()) + std::abs(shown.green() - shipped.green()) +
                  std::abs(shown.blue() - shipped.blue()),
              12);
  }
  chmod(QFile::encodeName(game.AppDir()).constData(), 0755);
}

TEST(DataFolder, FollowsXdgDataHomeElseTheHomeFolder) {
  QTemporaryDir home;
  ScopedEnv homeVar("HOME", home.path().toLocal8Bit());
  const std::string fallback = home.filePath(".local/share/tavro-puzzle").toStdString();
  struct Case {
    const char* xdg;  // nullptr: unset
    std::string expected;
  } cases[] = {{nullptr, fallback},
               {"", fallback},
               {"relative/data", fallback},
               {"/srv/player/data/", "/srv/player/data/tavro-puzzle"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg ? QByteArray(c.xdg) : QByteArray(), c.xdg == nullptr);
    EXPECT_EQ(rt::UserDataFolder("tavro-puzzle"), c.expected);
  }
}

}  // namespace
