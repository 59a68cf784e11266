// Preloaded into a test program: what other programs and other file systems do to a file,
// on demand. Nothing changes until a test sets one of these:
//   TAVRO_FAULT_SHRINK=<path>  a read past the first 54 bytes of that file cuts it to half
//                              first, as another program rewriting it in place does
//   TAVRO_FAULT_EIO=<path>     a read past the first 54 bytes of that file fails, as a bad
//                              sector or a lost network share does
//   TAVRO_FAULT_NO_TMPFILE=1   unnamed files cannot be created, as on vfat or a network share
//   TAVRO_FAULT_REWRITE=<path>:<other>
//                              the first read of that file past its first 54 bytes is
//                              followed by a rewrite of it in place with the other file's
//                              bytes, as another program saving over it does; and its times
//                              never change, as on a file system that counts whole seconds,
//                              read within one. Set up when the program starts, so that it
//                              works behind a system-call filter too.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// Tests look for it to know the faults are there to be had.
int tavro_file_faults = 1;

// True when fd is the file the variable names, whose full path goes to `wanted`, and the read
// goes past its header.
static int Named(const char* variable, int fd, off_t offset, char* wanted) {
  const char* named = getenv(variable);
  if (!named || !*named || offset < 54) return 0;
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0 || !realpath(named, wanted)) return 0;
  path[n] = '\0';
  return strcmp(path, wanted) == 0;
}

static int rewriteTarget = -1, rewriteSource = -1, rewritten = 0;
static dev_t rewriteDev;
static ino_t rewriteIno;

static char rewriteFor[2 * PATH_MAX];

// At the start, and again when a test names other files: a process behind a filter that
// forbids opening files has them open from its start.
__attribute__((constructor)) static void SetUpRewrite(void) {
  const char* v = getenv("TAVRO_FAULT_REWRITE");
  const char* colon = v ? strchr(v, ':') : NULL;
  if (!colon || strcmp(v, rewriteFor) == 0) return;
  snprintf(rewriteFor, sizeof rewriteFor, "%s", v);
  if (rewriteTarget >= 0) close(rewriteTarget);
  if (rewriteSource >= 0) close(rewriteSource);
  rewriteTarget = rewriteSource = -1;
  rewritten = 0;
  char target[PATH_MAX];
  snprintf(target, sizeof target, "%.*s", (int)(colon - v), v);
  struct stat info;
  if (stat(target, &info) != 0) return;
  rewriteDev = info.st_dev, rewriteIno = info.st_ino;
  rewriteTarget = open(target, O_WRONLY | O_CLOEXEC);
  rewriteSource = open(colon + 1, O_RDONLY | O_CLOEXEC);
}

static int IsRewritten(int fd) {
  struct stat info;
  return rewriteTarget >= 0 && syscall(SYS_fstat, fd, &info) == 0 && info.st_dev == rewriteDev &&
         info.st_ino == rewriteIno;
}

static void Rewrite(void) {
  char buffer[65536];
  ssize_t n;
  rewritten = 1;
  lseek(rewriteSource, 0, SEEK_SET);
  lseek(rewriteTarget, 0, SEEK_SET);
  while ((n = read(rewriteSource, buffer, sizeof buffer)) > 0) {
    if (write(rewriteTarget, buffer, (size_t)n) != n) return;
  }
}

static void StillTimes(int fd, struct stat* info) {
  if (IsRewritten(fd)) {
    info->st_mtim.tv_sec = info->st_ctim.tv_sec = 1600000000;
    info->st_mtim.tv_nsec = info->st_ctim.tv_nsec = 0;
  }
}
int fstat(int fd, struct stat* info) {
  const int r = (int)syscall(SYS_fstat, fd, info);
  if (r == 0) StillTimes(fd, info);
  return r;
}
int fstat64(int fd, struct stat64* info) { return fstat(fd, (struct stat*)info); }

static ssize_t (*RealPread(void))(int, void*, size_t, off_t) {
  static ssize_t (*real)(int, void*, size_t, off_t);
  if (!real) real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
  return real;
}
ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
  char path[PATH_MAX];
  struct stat info;
  if (Named("TAVRO_FAULT_SHRINK", fd, offset, path) && fstat(fd, &info) == 0)
    truncate(path, info.st_size / 2);
  if (Named("TAVRO_FAULT_EIO", fd, offset, path)) {
    errno = EIO;
    return -1;
  }
  SetUpRewrite();
  const ssize_t got = RealPread()(fd, buf, count, offset);
  // Past a header: the game reads a bitmap's header before it knows who reads the rest.
  if (got > 0 && offset + (off_t)count > 54 && !rewritten && IsRewritten(fd)) Rewrite();
  return got;
}
ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  return pread64(fd, buf, count, offset);
}

static int Refused(int flags) {
  const char* v = getenv("TAVRO_FAULT_NO_TMPFILE");
  return v && *v && (flags & O_TMPFILE) == O_TMPFILE;
}
static int TakesMode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }
static int Open(const char* symbol, const char* path, int flags, mode_t mode) {
  if (Refused(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, symbol);
  return real(path, flags, mode);
}
int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return Open("open", path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = TakesMode(flags) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return Open("open64", path, flags, mode);
}
