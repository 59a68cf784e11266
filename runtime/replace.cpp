// Replacing a file safely: the new one is written apart and renamed over the old, and the
// file a killed write left behind is recognised by its name and removed later.
#include "runtime/internal/replace.h"

#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

#include "runtime/picture.h"

namespace rt {

namespace detail {

namespace {

constexpr const char* Marker = ".saving-";
constexpr int RandomLetters = 6;
constexpr std::string_view Letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(1, '.') : parent.string();
}
std::string NameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Built by appending: prepending to a temporary string trips GCC 12's -Wrestrict.
std::string UnfinishedPrefix(const std::string& path) {
  std::string prefix(1, '.');
  prefix.append(NameOf(path)).append(Marker);
  return prefix;
}

std::string UnfinishedName(const std::string& path) {
  std::string name = UnfinishedPrefix(path);
  for (int i = 0; i < RandomLetters; ++i)
    name += Letters[QRandomGenerator::global()->bounded(int(Letters.size()))];
  std::string full = FolderOf(path);
  full.append(1, '/').append(name);
  return full;
}

// Held for as long as the file is being written, so that a later clearing, in this game or
// another one running at the same time, leaves a file in use alone.
bool Hold(int fd) {
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
  return true;
}

// An unfinished file nobody holds is one whose writer was killed. Where the file system has
// no locks, one left unwritten for ten minutes is taken to be one.
void RemoveIfAbandoned(int dir, const char* name) {
  const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  bool abandoned = false;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) abandoned = true;
    else if (errno != EWOULDBLOCK && errno != EINTR)
      abandoned = std::time(nullptr) - info.st_mtime > 600;
  }
  // Removed while held, so that no writer can take the name in between.
  if (abandoned) unlinkat(dir, name, 0);
  close(fd);
}

}  // namespace

bool IsUnfinishedName(const std::string& path, const std::string& name) {
  const std::string prefix = UnfinishedPrefix(path);
  if (name.size() != prefix.size() + RandomLetters || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  return name.find_first_not_of(Letters, prefix.size()) == std::string::npos;
}

namespace {

// The new file while it is written, closed when it goes and its lock with it; and the
// unfinished name it stands under once it has one that is still its own.
struct NewFile {
  int fd = -1;
  std::string name;
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// The contents, in the mode given, through to the disk.
bool WriteThrough(int fd, std::optional<mode_t> mode,
                  const std::function<bool(QIODevice&)>& write) {
  if (mode) fchmod(fd, *mode);
  bool ok;
  {
    QFile out;
    ok = out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) && write(out) &&
         out.flush() && out.error() == QFileDevice::NoError;
  }
  return ok && fsync(fd) == 0;
}

enum class Written { Unsupported, Failed, Whole };

// Where the file system allows, the new file has no name at all until it is whole, so not
// even a kill leaves one behind; whole, it is linked under an unfinished name to be renamed.
Written WriteUnnamed(const std::string& path, std::optional<mode_t> mode,
                     const std::function<bool(QIODevice&)>& write, NewFile& file) {
  if (access("/proc/self/fd", X_OK) != 0) return Written::Unsupported;
  file.fd = open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (file.fd < 0) return Written::Unsupported;
  if (!Hold(file.fd) || !WriteThrough(file.fd, mode, write)) return Written::Failed;
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = UnfinishedName(path);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.name = name;
      return Written::Whole;
    }
    if (errno != EEXIST) break;
  }
  return Written::Failed;
}

// Elsewhere (vfat, network shares) it is written under an unfinished name from the start,
// which the next save or start clears once nobody holds it.
bool WriteNamed(const std::string& path, std::optional<mode_t> mode,
                const std::function<bool(QIODevice&)>& write, NewFile& file) {
  std::string name;
  for (int attempt = 0; file.fd < 0 && attempt < 100; ++attempt) {
    name = UnfinishedName(path);
    file.fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (file.fd < 0 && errno != EEXIST) return false;
  }
  if (file.fd < 0) return false;
  const bool held = Hold(file.fd);
  struct stat mine {};
  // Cleared by another game in the moment before it was held: the name is no longer ours,
  // to write or to remove.
  if (fstat(file.fd, &mine) != 0 || mine.st_nlink == 0) return false;
  file.name = name;
  return held && WriteThrough(file.fd, mode, write);
}

void SyncFolder(const std::string& folder) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::function<bool(QIODevice&)>& write) {
  RemoveUnfinishedSaves(path);
  // The kept picture keeps the mode of the file it replaces; a link's target lends it none.
  struct stat old {};
  std::optional<mode_t> mode;
  if (lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
  NewFile file;
  Written written = WriteUnnamed(path, mode, write, file);
  if (written == Written::Unsupported)
    written = WriteNamed(path, mode, write, file) ? Written::Whole : Written::Failed;
  // rename replaces the name itself: a link there goes, its target stays as it was.
  const bool ok = written == Written::Whole && rename(file.name.c_str(), path.c_str()) == 0;
  if (!ok && !file.name.empty()) unlink(file.name.c_str());
  file.Close();
  if (ok) SyncFolder(FolderOf(path));
  return ok;
}

}  // namespace detail

void RemoveUnfinishedSaves(const std::string& path) {
  const int dir = open(detail::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR* listing = fdopendir(dup(dir));
  if (listing) {
    while (const dirent* entry = readdir(listing))
      if (detail::IsUnfinishedName(path, entry->d_name))
        detail::RemoveIfAbandoned(dir, entry->d_name);
    closedir(listing);
  }
  close(dir);
}

}  // namespace rt
