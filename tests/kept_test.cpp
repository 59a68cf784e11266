// Where the player's last picture is kept: the program's folder when the player may write
// there, else the player's data folder; start-up falls back to the shipped picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <functional>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "picture/kept.h"
#include "runtime/basic.h"
#include "runtime/files.h"
#include "runtime/internal/decoder.h"
#include "runtime/picture.h"
#include "runtime/testing/qt_testing.h"
#include "runtime/testing/testing.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

namespace {

// Written exactly as the game keeps a picture.
void WriteKept(const QString& path, int w, int h, QColor colour) {
  QTemporaryDir scratch;
  WriteSolid(scratch.filePath("p.bmp"), w, h, colour);
  rt::SavePicture(rt::LoadPicture(scratch.filePath("p.bmp").toStdString()), path.toStdString());
}
// The file faults of tests/support/file_faults.c, which CTest preloads.
bool FaultsPreloaded() { return dlsym(RTLD_DEFAULT, "tavro_file_faults") != nullptr; }
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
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
  KeptPicture() {
    chmod(QFile::encodeName(data.path()).constData(), 0777);
    // The player the tests become must be able to start the decoder, as from an install; the
    // build folder may lie in a folder only its owner may enter (the package build's does).
    chmod(QFile::encodeName(decoderFolder.path()).constData(), 0755);
    const QString copy = decoderFolder.filePath("tavro-puzzle-decoder");
    QFile::copy(QString::fromStdString(realDecoder), copy);
    rt::UsePictureDecoder(copy.toStdString());
  }
  ~KeptPicture() override { rt::UsePictureDecoder(realDecoder); }
  QString DataKept() const { return data.filePath("tavro-puzzle/Dove.jpg"); }
  void Pick(GameFixture& game, const QString& path) {
    game.host.openAnswers.push_back(path.toStdString());
    ChooseMenu(game.main.mnuSelectPicture);
  }
  QTemporaryDir data;
  QTemporaryDir pictures;
  QTemporaryDir decoderFolder;
  const std::string realDecoder = rt::detail::DecoderProgram();
  ScopedEnv xdg{"XDG_DATA_HOME", data.path().toLocal8Bit()};
};

TEST_F(KeptPicture, AWritableProgramFolderKeepsItBesideTheProgram) {
  GameFixture game(true);
  game.Start();
  WriteSolid(pictures.filePath("red.bmp"), 64, 64, Qt::red);
  Pick(game, pictures.filePath("red.bmp"));
  EXPECT_TRUE(Bytes(game.appDir.filePath("Dove.jpg")).startsWith("BM"));
  EXPECT_FALSE(QFile::exists(data.filePath("tavro-puzzle")));
  EXPECT_EQ(StartupPicturePath(), game.appDir.filePath("Dove.jpg").toStdString());
}

TEST_F(KeptPicture, AFolderThePlayerCannotWriteKeepsItInTheDataFolderAndStartsFromIt) {
  GameFixture game(true);
  const QByteArray shipped = Bytes(game.appDir.filePath("Dove.jpg"));
  chmod(QFile::encodeName(game.AppDir()).constData(), 0555);
  WriteSolid(pictures.filePath("red.bmp"), 64, 64, Qt::red);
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
    EXPECT_LE(Distance(CellCentre(game.main, 0), CellColour(0)), 4);
  }
  chmod(QFile::encodeName(game.AppDir()).constData(), 0755);
}

// Another program rewriting the kept file in place (a copy over it, an editor, a backup tool)
// cuts it short while the game reads it: the shipped picture instead, and no signal.
TEST_F(KeptPicture, AKeptPictureCutShortWhileItIsReadGivesWayToTheShippedOne) {
  ASSERT_TRUE(FaultsPreloaded()) << "run with LD_PRELOAD=<build>/tests/libfile_faults.so";
  GameFixture game(true);
  chmod(QFile::encodeName(game.AppDir()).constData(), 0555);
  QDir(data.path()).mkpath("tavro-puzzle");
  WriteKept(DataKept(), 300, 200, Qt::red);
  // The program that cuts it short may write it, whoever the player is.
  chmod(QFile::encodeName(DataKept()).constData(), 0666);
  const qint64 whole = QFileInfo(DataKept()).size();
  {
    AsPlayer player;
    ScopedEnv shrink("TAVRO_FAULT_SHRINK", DataKept().toLocal8Bit());
    game.Start();
  }
  chmod(QFile::encodeName(game.AppDir()).constData(), 0755);
  EXPECT_EQ(QFileInfo(DataKept()).size(), whole / 2) << "the fault never came";
  EXPECT_TRUE(game.main.PictureLoaded);
  for (int k : {0, 5, 15}) EXPECT_LE(Distance(CellCentre(game.main, k), CellColour(k)), 4) << k;
}

// The same through Load Picture, with a bitmap still being written or downloaded, or on a
// disk or share that fails to read it: the load fails quietly and the kept picture stays as
// it was.
TEST_F(KeptPicture, APickedBitmapThatCannotBeReadWholeLeavesTheKeptOneAsItWas) {
  ASSERT_TRUE(FaultsPreloaded()) << "run with LD_PRELOAD=<build>/tests/libfile_faults.so";
  GameFixture game(true);
  game.Start();
  const QString kept = game.appDir.filePath("Dove.jpg");
  WriteKept(kept, 64, 64, Qt::yellow);
  const QByteArray before = Bytes(kept);
  const QString picked = pictures.filePath("download.bmp");
  ASSERT_TRUE(PuzzleTestAccess::LoadPuzzlePicture(game.main, kept.toStdString(), false));
  for (const char* fault : {"TAVRO_FAULT_SHRINK", "TAVRO_FAULT_EIO"}) {
    SCOPED_TRACE(fault);
    WriteKept(picked, 300, 200, Qt::blue);
    const qint64 whole = QFileInfo(picked).size();
    const QImage cells = GrabClient(game.main);
    {
      ScopedEnv faulty(fault, picked.toLocal8Bit());
      EXPECT_FALSE(PuzzleTestAccess::LoadPuzzlePicture(game.main, picked.toStdString(), true));
    }
    // The rows the fault let through are in no cell: all of the picture or none of it.
    EXPECT_EQ(GrabClient(game.main), cells);
    if (std::string(fault) == "TAVRO_FAULT_SHRINK")
      EXPECT_EQ(QFileInfo(picked).size(), whole / 2) << "the fault never came";
    else EXPECT_TRUE(PuzzleTestAccess::LoadPuzzlePicture(game.main, picked.toStdString(), false));
    EXPECT_EQ(Bytes(kept), before);
    EXPECT_EQ(Entries(game.AppDir()), QStringList{"Dove.jpg"});
  }
}

// Another program saves over a picture while the game reads it, on a file system whose times
// count whole seconds, so that neither size nor time changes: in the game's own layout (read
// in the game as it is cut) and in any other (read by the decoder). Twenty rounds each: the
// load fails, every cell keeps what it showed and the kept picture stays; the same pick
// without the rewrite loads. Before, a mix of the two pictures could be shown and kept.
TEST_F(KeptPicture, APictureRewrittenWhileReadIsNeverShownOrKeptMixed) {
  ASSERT_TRUE(FaultsPreloaded()) << "run with LD_PRELOAD=<build>/tests/libfile_faults.so";
  GameFixture game(true);
  game.Start();
  const QString kept = game.appDir.filePath("Dove.jpg");
  WriteKept(kept, 64, 64, Qt::yellow);
  ASSERT_TRUE(PuzzleTestAccess::LoadPuzzlePicture(game.main, kept.toStdString(), false));
  const QByteArray before = Bytes(kept);
  const QImage cells = GrabClient(game.main);
  struct Row {
    const char* name;
    std::function<void(const QString&, QColor)> write;
  };
  const std::vector<Row> rows = {
      {"the game's own layout", [](const QString& p, QColor c) { WriteKept(p, 400, 300, c); }},
      {"an uncompressed TIFF, through the decoder",
       [](const QString& p, QColor c) {
         QImage image(400, 300, QImage::Format_RGB32);
         image.fill(c);
         ASSERT_TRUE(image.save(p, "TIFF"));
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QString picked;
    for (int round = 0; round < 20; ++round) {
      // Names of their own each round: the fault is armed once for each pair it is given.
      picked = pictures.filePath(QStringLiteral("picked-%1").arg(round));
      const QString other = pictures.filePath(QStringLiteral("other-%1").arg(round));
      r.write(picked, Qt::blue);
      r.write(other, Qt::red);
      ASSERT_EQ(QFileInfo(picked).size(), QFileInfo(other).size());
      {
        ScopedEnv rewrite("TAVRO_FAULT_REWRITE", (picked + ":" + other).toLocal8Bit());
        EXPECT_FALSE(PuzzleTestAccess::LoadPuzzlePicture(game.main, picked.toStdString(), true));
      }
      ASSERT_EQ(Bytes(picked), Bytes(other)) << "the rewrite never came";
      EXPECT_EQ(GrabClient(game.main), cells);
      EXPECT_EQ(Bytes(kept), before);
    }
    EXPECT_TRUE(PuzzleTestAccess::LoadPuzzlePicture(game.main, picked.toStdString(), false));
    EXPECT_NE(GrabClient(game.main), cells);
    ASSERT_TRUE(PuzzleTestAccess::LoadPuzzlePicture(game.main, kept.toStdString(), false));
  }
}

// Where unnamed files cannot be made (vfat, network shares), a save writes under a name of
// its own until it is whole. A kill leaves that file; the next start and the next save
// remove it, and nothing else: not a file another game's save is writing, nor anything
// merely named alike.
TEST_F(KeptPicture, WithoutUnnamedFilesAKilledSaveLeavesAFileTheNextStartAndSaveRemove) {
  ASSERT_TRUE(FaultsPreloaded()) << "run with LD_PRELOAD=<build>/tests/libfile_faults.so";
  ScopedEnv noTmpfile("TAVRO_FAULT_NO_TMPFILE", "1");
  GameFixture game(true);
  const QString kept = game.appDir.filePath("Dove.jpg");
  const QByteArray old = Bytes(kept);
  WriteSolid(pictures.filePath("big.bmp"), 3000, 2000, QColor(30, 90, 160));
  const rt::Picture big = rt::LoadPicture(pictures.filePath("big.bmp").toStdString());
  const qint64 whole = KeptBitmapSize(3000, 2000);
  QDir app(game.AppDir());
  // Alike, but not what a save leaves; and one that another game's save holds.
  const QStringList others = {".Dove.jpg.saving-abc12",   ".Dove.jpg.saving-abc1234",
                              ".Dove.jpg.saving-abc12!",  "Dove.jpg.saving-abc123",
                              ".Dove.jpg.saving-abc123~", ".other.jpg.saving-abc123",
                              ".Dove.jpg.saving-held01"};
  for (const QString& name : others) WriteBytes(app.filePath(name), "x");
  app.mkdir(".Dove.jpg.saving-folder");
  QFile::link(app.filePath("Dove.jpg"), app.filePath(".Dove.jpg.saving-linked"));
  QFile held(app.filePath(".Dove.jpg.saving-held01"));
  ASSERT_TRUE(held.open(QIODevice::ReadOnly));
  ASSERT_EQ(flock(held.handle(), LOCK_EX), 0);
  const QStringList untouched = Entries(game.AppDir());

  auto leftovers = [&] {
    QStringList left = Entries(game.AppDir());
    for (const QString& name : untouched) left.removeOne(name);
    return left;
  };
  // Killed once its unfinished file has reached so many bytes; true when it had.
  auto killDuringWrite = [&](qint64 bytes) {
    const pid_t child = fork();
    if (child == 0) {
      try {
        rt::SavePicture(big, kept.toStdString());
      } catch (...) {
      }
      _exit(0);
    }
    bool caught = false;
    for (int i = 0; i < 100000 && !caught && waitpid(child, nullptr, WNOHANG) == 0; ++i) {
      for (const QString& name : leftovers())
        caught = caught || QFileInfo(app.filePath(name)).size() >= bytes;
      if (!caught) usleep(50);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return caught;
  };
  int caught = 0;
  for (qint64 bytes : {0, 1 << 20, 8 << 20, 16 << 20}) {
    SCOPED_TRACE(bytes);
    caught += killDuringWrite(bytes);
    const QByteArray now = Bytes(kept);
    EXPECT_TRUE(now == old || (now.size() == whole && now.startsWith("BM")));
    for (const QString& name : leftovers())
      EXPECT_TRUE(
          QRegularExpression("^\\.Dove\\.jpg\\.saving-[A-Za-z0-9]{6}$").match(name).hasMatch())
          << name.toStdString();
    WriteBytes(kept, old);
  }
  ASSERT_GT(caught, 0) << "no kill came during a save's write";
  // Each save cleared what the one before it left.
  EXPECT_EQ(leftovers().size(), 1);

  game.Start();
  EXPECT_EQ(leftovers(), QStringList{}) << "at start-up";
  EXPECT_EQ(Entries(game.AppDir()), untouched);

  ASSERT_TRUE(killDuringWrite(8 << 20));
  rt::SavePicture(big, kept.toStdString());
  EXPECT_EQ(leftovers(), QStringList{}) << "after a whole save";
  EXPECT_EQ(Entries(game.AppDir()), untouched);
  EXPECT_EQ(QFileInfo(kept).size(), whole);
}

TEST(DataFolder, FollowsXdgDataHomeElseAnAbsoluteHomeFolder) {
  QTemporaryDir home;
  const QByteArray absolute = home.path().toLocal8Bit();
  const std::string fallback = home.filePath(".local/share/tavro-puzzle").toStdString();
  // A HOME that is not absolute names no place of its own: as unset, the root's.
  const std::string noHome = "/.local/share/tavro-puzzle";
  struct Case {
    const char* home;  // nullptr: unset
    const char* xdg;
    std::string expected;
  } cases[] = {{absolute, nullptr, fallback},
               {absolute, "", fallback},
               {absolute, "relative/data", fallback},
               {absolute, "/srv/player/data/", "/srv/player/data/tavro-puzzle"},
               {nullptr, nullptr, noHome},
               {"", nullptr, noHome},
               {"player", nullptr, noHome},
               {"./home/player", "relative/data", noHome},
               {"player", "/srv/player/data", "/srv/player/data/tavro-puzzle"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.home ? c.home : "(unset)") + " " + (c.xdg ? c.xdg : "(unset)"));
    ScopedEnv homeVar("HOME", c.home ? QByteArray(c.home) : QByteArray(), c.home == nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg ? QByteArray(c.xdg) : QByteArray(), c.xdg == nullptr);
    EXPECT_EQ(rt::UserDataFolder("tavro-puzzle"), c.expected);
  }
}

}  // namespace
