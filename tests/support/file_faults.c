// Preloaded into a test program: what other programs and other file systems do to a file,
// on demand. Nothing changes until a test sets one of these:
//   TAVRO_FAULT_SHRINK=<path>  a read past the first 54 bytes of that file cuts it to half
//                              first, as another program rewriting it in place does
//   TAVRO_FAULT_EIO=<path>     a read past the first 54 bytes of that file fails, as a bad
//                              sector or a lost network share does
//   TAVRO_FAULT_NO_TMPFILE=1   unnamed files cannot be created, as on vfat or a network share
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
  return RealPread()(fd, buf, count, offset);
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
