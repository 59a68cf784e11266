// The player's folders: the data folder by the XDG rules, and what the player may write.
#include "runtime/files.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace rt {

std::string UserDataFolder(const std::string& name) {
  // Read here rather than through QStandardPaths, which adds the organisation's name.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  QString base = xdg ? QString::fromLocal8Bit(xdg) : QString();
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    // A relative HOME would put the picture wherever the game happened to be started, and it
    // would not be found from anywhere else: it counts as unset, which Qt takes as the root.
    const char* homeVar = std::getenv("HOME");
    QString home = homeVar ? QString::fromLocal8Bit(homeVar) : QString();
    if (home.isEmpty() || QDir::isRelativePath(home)) home = QDir::rootPath();
    base = home + "/.local/share";
  }
  return QDir::cleanPath(base + "/" + QString::fromStdString(name)).toStdString();
}

bool FolderWritable(const std::string& folder) {
  // The kernel decides, with the ids the program runs under, so a read-only mount answers false.
  const QFileInfo info(QString::fromStdString(folder));
  return info.isDir() &&
         ::faccessat(AT_FDCWD, QFile::encodeName(info.absoluteFilePath()).constData(), W_OK | X_OK,
                     AT_EACCESS) == 0;
}

bool FileExists(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).isFile();
}

bool MakeFolder(const std::string& folder) { return QDir().mkpath(QString::fromStdString(folder)); }

}  // namespace rt
