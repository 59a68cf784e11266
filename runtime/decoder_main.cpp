// The decoder process: one untrusted picture file, handed over with the request on the socket at
// descriptor 3, decoded under hard limits and a system-call filter, its pixels handed back on
// the same socket in strips as they are decoded. Started ahead of need, it is ready before the
// file comes.
// Whatever a decoder does here, the game sees a picture or a refusal.
#include <QImageReader>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/internal/decode.h"
#include "runtime/internal/decoder.h"
#include "runtime/internal/heif.h"
#include "runtime/picture.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAVRO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRO_ASAN 1
#endif
#endif

#ifdef TAVRO_ASAN
// AddressSanitizer's shadow memory takes more address space than any limit leaves: under it,
// an allocation past what a picture may need fails instead.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=3072";
}
#endif

namespace {

#ifdef TAVRO_ASAN
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

using rt::detail::DecoderMessage;

constexpr int Socket = 3;

// The largest picture decoded whole at 4 bytes a pixel, its file held beside it, a converted
// copy and the decoders' own planes: 2^28 pixels need about 3.5 GB at the worst (a 10-bit HEIC
// in 4:4:4). Over that, an allocation fails and the picture is refused.
constexpr rlim_t AddressSpace = rlim_t(4608) << 20;
// Seconds of processor time for all the decoder's threads together; the game's deadline is
// the tighter bound for all but the largest pictures.
constexpr rlim_t ProcessorSeconds = 120;
// Threads of its own: the decoder's, libde265's worker and a few to spare.
constexpr rlim_t Threads = 8;
constexpr std::uintmax_t MaxFileBytes = 4 * rt::MaxPicturePixels + (64 << 20);

[[noreturn]] void Refuse() {
  DecoderMessage m;
  m.kind = DecoderMessage::Refused;
  ::send(Socket, &m, sizeof m, MSG_NOSIGNAL);
  // No exit handlers: the leak checker of a sanitizer build would trace the process.
  ::_exit(0);
}

void Limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  ::setrlimit(resource, &limit);
}

// A user namespace of its own, where the thread limit counts only this process's threads, and
// a network namespace with no interface. Refused where the system allows no user namespaces;
// the filter below still forbids the network, and the address-space limit bounds the threads.
void Isolate() {
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) Limit(RLIMIT_NPROC, Threads);
}

// What decoding needs of the system once every library and plugin is loaded: memory, threads
// of this process, the descriptors it holds, time. No file is opened, no process started, no
// socket made, nothing signalled but itself.
bool Filter() {
  scmp_filter_ctx f = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!f) return false;
  auto allow = [&](int call) { return seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 0) == 0; };
  bool ok = true;
  for (int call : {SCMP_SYS(read),
                   SCMP_SYS(write),
                   SCMP_SYS(pread64),
                   SCMP_SYS(readv),
                   SCMP_SYS(writev),
                   SCMP_SYS(close),
                   SCMP_SYS(fstat),
                   SCMP_SYS(lseek),
                   SCMP_SYS(mmap),
                   SCMP_SYS(munmap),
                   SCMP_SYS(mremap),
                   SCMP_SYS(mprotect),
                   SCMP_SYS(madvise),
                   SCMP_SYS(brk),
                   SCMP_SYS(futex),
                   SCMP_SYS(set_robust_list),
                   SCMP_SYS(rseq),
                   SCMP_SYS(exit),
                   SCMP_SYS(exit_group),
                   SCMP_SYS(rt_sigaction),
                   SCMP_SYS(rt_sigprocmask),
                   SCMP_SYS(rt_sigreturn),
                   SCMP_SYS(sigaltstack),
                   SCMP_SYS(getpid),
                   SCMP_SYS(gettid),
                   SCMP_SYS(sched_yield),
                   SCMP_SYS(sched_getaffinity),
                   SCMP_SYS(getrandom),
                   SCMP_SYS(clock_gettime),
                   SCMP_SYS(clock_getres),
                   SCMP_SYS(gettimeofday),
                   SCMP_SYS(nanosleep),
                   SCMP_SYS(clock_nanosleep),
                   SCMP_SYS(memfd_create),
                   SCMP_SYS(ftruncate),
                   SCMP_SYS(fcntl),
                   SCMP_SYS(sendmsg),
                   SCMP_SYS(recvmsg),
                   SCMP_SYS(sendto),
                   SCMP_SYS(recvfrom),
                   SCMP_SYS(getrlimit),
                   SCMP_SYS(prlimit64),
                   SCMP_SYS(restart_syscall),
                   SCMP_SYS(membarrier),
                   SCMP_SYS(getuid),
                   SCMP_SYS(geteuid),
                   SCMP_SYS(getgid),
                   SCMP_SYS(getegid),
                   SCMP_SYS(madvise),
                   SCMP_SYS(mincore),
                   SCMP_SYS(sysinfo),
                   SCMP_SYS(uname)})
    ok = ok && allow(call);
  // One condition on one argument; libseccomp's own macros are C99 compound literals.
  auto allowIf = [&](int call, unsigned arg, scmp_compare op, scmp_datum_t a, scmp_datum_t b) {
    const scmp_arg_cmp condition{arg, op, a, b};
    return seccomp_rule_add_array(f, SCMP_ACT_ALLOW, call, 1, &condition) == 0;
  };
  // fstat by descriptor (glibc asks with an empty path), never a path's.
  ok = ok && allowIf(SCMP_SYS(newfstatat), 3, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH);
  // Threads, never processes; clone3 is declined so that glibc falls back to clone, whose
  // flags the filter can read.
  ok = ok && allowIf(SCMP_SYS(clone), 0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD);
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  // Signals to its own threads only: abort() raises SIGABRT this way.
  ok = ok && allowIf(SCMP_SYS(tgkill), 0, SCMP_CMP_EQ, scmp_datum_t(::getpid()), 0);
  ok = ok && allowIf(SCMP_SYS(prctl), 0, SCMP_CMP_EQ, PR_SET_NAME, 0);
  // The sanitizers test whether memory can be read by writing it to a pipe of their own.
  if (Sanitized) ok = ok && allow(SCMP_SYS(pipe2)) && allow(SCMP_SYS(pipe));
  ok = ok && seccomp_load(f) == 0;
  seccomp_release(f);
  return ok;
}

bool ReadAll(int fd, char* into, std::size_t bytes, off_t at) {
  while (bytes > 0) {
    const ssize_t got = ::pread(fd, into, bytes, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got, bytes -= std::size_t(got), at += got;
  }
  return true;
}

// Its contents' size and time; not its change time, which a new link or mode moves too.
bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The whole file, read once and then again to compare: a file another program rewrites as it
// is read would mix two pictures, and where timestamps are coarse a rewrite of the same size
// leaves size and times as they were.
QByteArray ReadPicture(int file) {
  struct stat before {
  }, after{};
  if (::fstat(file, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size <= 0 ||
      std::uintmax_t(before.st_size) > MaxFileBytes)
    Refuse();
  QByteArray data(qsizetype(before.st_size), Qt::Uninitialized);
  if (!ReadAll(file, data.data(), std::size_t(data.size()), 0)) Refuse();
  std::vector<char> again(std::size_t(1) << 20);
  for (off_t at = 0; at < before.st_size;) {
    const std::size_t n = std::min<std::size_t>(again.size(), std::size_t(before.st_size - at));
    if (!ReadAll(file, again.data(), n, at) || std::memcmp(again.data(), data.constData() + at, n))
      Refuse();
    at += off_t(n);
  }
  char beyond;
  if (::pread(file, &beyond, 1, before.st_size) != 0 || ::fstat(file, &after) != 0 ||
      !SameState(before, after))
    Refuse();
  return data;
}

// The game's request and the picture's descriptor with it, the one descriptor it may bring.
int ReceiveRequest(DecoderMessage& request) {
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  iovec io{&request, sizeof request};
  msghdr m{};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  ssize_t got;
  while ((got = ::recvmsg(Socket, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (got < 0) m.msg_controllen = 0;
  std::vector<int> fds;
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
      for (std::size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        fds.push_back(fd);
      }
  if (got != ssize_t(sizeof request) || (m.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
      request.magic != DecoderMessage::Magic || request.kind != DecoderMessage::Request ||
      fds.size() != 1)
    Refuse();
  return fds.front();
}

bool SendAll(const DecoderMessage& m, const unsigned char* bytes = nullptr, std::size_t size = 0) {
  iovec io[2] = {{const_cast<DecoderMessage*>(&m), sizeof m},
                 {const_cast<unsigned char*>(bytes), size}};
  msghdr h{};
  h.msg_iov = io;
  h.msg_iovlen = size ? 2 : 1;
  ssize_t sent;
  while ((sent = ::sendmsg(Socket, &h, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent == ssize_t(sizeof m + size);
}

// The pixels to the game as they are decoded: the picture's sizes, then its bytes in strips.
struct SocketRows final : rt::detail::RowSink {
  bool Begin(QSize decoded, QSize whole) override { return Begin(decoded, whole, true); }
  bool Begin(QSize decoded, QSize whole, bool opaque) {
    DecoderMessage m;
    m.kind = DecoderMessage::Picture;
    m.width = decoded.width();
    m.height = decoded.height();
    m.fullWidth = whole.width();
    m.fullHeight = whole.height();
    m.format = opaque ? DecoderMessage::Rgb32 : DecoderMessage::Argb32Premultiplied;
    m.stride = std::uint32_t(decoded.width()) * 4;
    return SendAll(m);
  }
  bool Rows(const unsigned char* bytes, std::size_t size) override {
    DecoderMessage m;
    m.kind = DecoderMessage::Rows;
    for (std::size_t at = 0; at < size; at += rt::detail::StripBytes)
      if (!SendAll(m, bytes + at, std::min(rt::detail::StripBytes, size - at))) return false;
    return true;
  }
};

}  // namespace

int main() {
  // Gone with the game, also when the game is killed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::signal(SIGPIPE, SIG_IGN);
  struct stat socketInfo {};
  if (::fstat(Socket, &socketInfo) != 0 || !S_ISSOCK(socketInfo.st_mode))
    return 2;  // not started by the game
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  Limit(RLIMIT_CORE, 0);
  // Under AddressSanitizer, whose shadow memory takes more than any limit leaves, its own
  // allocator's limit stands in.
  if (!Sanitized) Limit(RLIMIT_AS, AddressSpace);
  Limit(RLIMIT_CPU, ProcessorSeconds);
  // No file larger than the largest picture's pixels.
  Limit(RLIMIT_FSIZE, rlim_t(rt::MaxPicturePixels) * 4);
  Isolate();
  // One heap for every thread: each arena would reserve 64 MB of the address space.
  mallopt(M_ARENA_MAX, 1);
  QImageReader::setAllocationLimit(int(rt::MaxPicturePixels * 4 >> 20));
  // Every image plugin and decoder loaded now, while files may still be opened.
  QImageReader::supportedImageFormats();
  rt::detail::InitHeif();
  Limit(RLIMIT_NOFILE, 16);
  if (!Filter()) Refuse();

  DecoderMessage request;
  const int file = ReceiveRequest(request);
  const QByteArray data = ReadPicture(file);
  ::close(file);
  const QSize declared = rt::detail::DeclaredSize(data, rt::MaxPicturePixels);
  if (declared.isEmpty()) Refuse();
  DecoderMessage size;
  size.kind = DecoderMessage::Declared;
  size.width = declared.width();
  size.height = declared.height();
  if (::send(Socket, &size, sizeof size, MSG_NOSIGNAL) != ssize_t(sizeof size)) Refuse();

  QSize full;
  const QSize atLeast(request.width, request.height);
  SocketRows rows;
  const QImage image = rt::detail::DecodePicture(
      data, atLeast.width() > 0 && atLeast.height() > 0 ? atLeast : QSize(), rt::MaxPicturePixels,
      full, &rows);
  if (!rows.taken) {
    // Turned upright, or read by another decoder: sent from the whole picture.
    if (image.isNull() || std::size_t(image.bytesPerLine()) != std::size_t(image.width()) * 4 ||
        !rows.Begin(image.size(), full, image.format() == QImage::Format_RGB32) ||
        !rows.Rows(image.constBits(), std::size_t(image.sizeInBytes())))
      Refuse();
  }
  DecoderMessage done;
  done.kind = DecoderMessage::Done;
  SendAll(done);
  ::_exit(0);
}
