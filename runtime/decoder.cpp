// The game's side of the decoder process: started ahead of each picture, given the open file,
// waited for with a deadline while the windows keep repainting, its pixels received in strips
// into the game's own memory.
#include "runtime/internal/decoder.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "runtime/forms.h"
#include "runtime/picture.h"

extern char** environ;

namespace rt::detail {

namespace {

[[noreturn]] void Invalid() { throw Error(errInvalidPicture, "Invalid picture"); }

using Clock = std::chrono::steady_clock;

// Time for the headers to be read and the size declared; then time in proportion to what the
// file declares: 4 megapixels a second, as a phone's HEIC decodes on one core of a busy
// machine, and a floor for everything else a load does.
constexpr auto HeaderTime = std::chrono::seconds(5);
constexpr auto DecodeFloor = std::chrono::seconds(5);
constexpr double PixelsPerSecond = 4e6;

bool withinWait = false;

struct Child {
  pid_t pid = -1;
  int socket = -1;
  Child() = default;
  // Handed on, never copied: each one kills and reaps its process once.
  Child(Child&& other) noexcept
      : pid(std::exchange(other.pid, -1)), socket(std::exchange(other.socket, -1)) {}
  Child& operator=(Child&& other) noexcept {
    Child gone(std::move(*this));
    pid = std::exchange(other.pid, -1);
    socket = std::exchange(other.socket, -1);
    return *this;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (socket >= 0) ::close(socket);
    if (pid > 0) {
      // Done, refused or overdue alike: nothing of it outlives the load.
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
};

Child Start() {
  Child child;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) Invalid();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The socket as descriptor 3 (a dup2 clears close-on-exec) and nothing else of the game's,
  // whether it was opened to be kept or not; the picture comes with the request.
  posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
  posix_spawn_file_actions_addclosefrom_np(&actions, 4);
  const std::string& program = DecoderProgram();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pair[1]);
  child.socket = pair[0];
  if (failed != 0) Invalid();  // missing, not executable, or no process left to the player
  child.pid = pid;
  return child;
}

// A decoder started before it is needed, linked and sandboxed by the time the player has
// picked a file, and the program it runs.
struct Spare {
  Child child;
  std::string program;
};
Spare& Waiting() {
  static Spare& spare = *new Spare;
  return spare;
}

// The request, with the picture's descriptor; false when the decoder is no longer there.
bool Send(const Child& child, const DecoderMessage& request, int file) {
  iovec io{const_cast<DecoderMessage*>(&request), sizeof request};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr m{};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&m);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &file, sizeof file);
  ssize_t sent;
  while ((sent = ::sendmsg(child.socket, &m, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent == ssize_t(sizeof request);
}

// The waiting decoder when it runs the program asked for and is still there, else a new one.
Child Asked(const DecoderMessage& request, int file) {
  Spare& spare = Waiting();
  Child child = std::move(spare.child);
  if (child.pid > 0 && spare.program == DecoderProgram() && Send(child, request, file))
    return child;
  child = Start();
  if (!Send(child, request, file)) Invalid();
  return child;
}

// Waits for the socket to have something to read, or for the deadline. The windows repaint
// meanwhile, and nothing the player does is taken: no input, no timer, until the load is done.
bool WaitReadable(int socket, Clock::time_point deadline) {
  const bool pump = QCoreApplication::instance() != nullptr;
  const bool outer = !withinWait;
  withinWait = true;
  bool ready = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{socket, POLLIN, 0};
    const int n = ::poll(&p, 1, int(std::min<long long>(left.count(), pump ? 15 : left.count())));
    if (n > 0) {
      ready = true;
      break;
    }
    if (n < 0 && errno != EINTR) break;
    if (pump)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                      QEventLoop::X11ExcludeTimers);
  }
  if (outer) withinWait = false;
  return ready;
}

// One message, its strip of pixels (if it brings one) put at `into`, at most `room` bytes; a
// message that brings descriptors, or more than the room, is refused, its descriptors closed.
bool Receive(int socket, DecoderMessage& message, std::uint8_t* into = nullptr,
             std::size_t room = 0, std::size_t* strip = nullptr) {
  std::uint8_t bytes[sizeof(DecoderMessage)];
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
  // One byte of room beyond, so that a strip too large shows as cut off.
  std::uint8_t beyond;
  iovec io[2] = {{bytes, sizeof bytes}, {into ? into : &beyond, into ? room : 1}};
  msghdr m{};
  m.msg_iov = io;
  m.msg_iovlen = 2;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  ssize_t got;
  while ((got = ::recvmsg(socket, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  // A failed read leaves the control buffer as it was: nothing came.
  if (got < 0) m.msg_controllen = 0;
  bool descriptors = false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < n; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      ::close(fd);
      descriptors = true;
    }
  }
  if (got < ssize_t(sizeof bytes) || descriptors || (m.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
      !ReadDecoderMessage(bytes, sizeof bytes, message))
    return false;
  const std::size_t payload = std::size_t(got) - sizeof bytes;
  if (!into) return payload == 0;
  if (payload > 0 && message.kind != DecoderMessage::Rows) return false;
  *strip = payload;
  return true;
}

}  // namespace

namespace {
std::string& ChosenDecoder() {
  static std::string& path = *new std::string;
  return path;
}
}  // namespace

const std::string& DecoderProgram() {
  // Beside the program unless the layout says otherwise, asked each time: the program's folder
  // is known only once the application object is there.
  static std::string& beside = *new std::string;
  if (!ChosenDecoder().empty()) return ChosenDecoder();
  beside = QCoreApplication::applicationDirPath().toStdString() + "/tavro-puzzle-decoder";
  return beside;
}

void SetDecoderProgram(std::string path) { ChosenDecoder() = std::move(path); }

void PrepareDecoder() {
  Spare& spare = Waiting();
  if (spare.child.pid > 0 && spare.program == DecoderProgram()) return;
  try {
    spare.child = Start();
    spare.program = DecoderProgram();
  } catch (const Error&) {
    // Tried again, and said, by the load that needs it.
  }
}

QImage DecodeOutside(int fd, QSize atLeast, QSize& fullSize) {
  DecoderMessage request;
  request.kind = DecoderMessage::Request;
  request.width = atLeast.isValid() ? atLeast.width() : 0;
  request.height = atLeast.isValid() ? atLeast.height() : 0;
  Child child = Asked(request, fd);
  const auto started = Clock::now();
  DecoderMessage message;
  if (!WaitReadable(child.socket, started + HeaderTime) || !Receive(child.socket, message) ||
      message.kind != DecoderMessage::Declared)
    Invalid();
  const double pixels = double(message.width) * message.height;
  const auto deadline = Clock::now() + DecodeFloor +
                        std::chrono::milliseconds((long long)(pixels / PixelsPerSecond * 1000));
  if (!WaitReadable(child.socket, deadline) || !Receive(child.socket, message) ||
      message.kind != DecoderMessage::Picture)
    Invalid();
  IncomingPicture picture(message);
  for (;;) {
    std::size_t strip = 0;
    if (!WaitReadable(child.socket, deadline) ||
        !Receive(child.socket, message, picture.Next(), picture.Room(), &strip))
      Invalid();
    if (message.kind == DecoderMessage::Done) break;
    if (message.kind != DecoderMessage::Rows) Invalid();
    picture.Took(strip);
  }
  // Done, from a decoder that found the file whole: every pixel, or none of the picture.
  if (!picture.Whole()) Invalid();
  return picture.Take(fullSize);
}

namespace {
struct Mapping {
  void* at;
  std::size_t bytes;
};
void Unmap(void* info) {
  auto* m = static_cast<Mapping*>(info);
  ::munmap(m->at, m->bytes);
  delete m;
}
}  // namespace

IncomingPicture::IncomingPicture(const DecoderMessage& picture) : picture_(picture) {
  if (picture.kind != DecoderMessage::Picture) Invalid();
  bytes_ = std::size_t(picture.stride) * std::size_t(picture.height);
  // Its own pages, in huge pages where the system gives them: a photo's 48 MB would otherwise
  // take twelve thousand faults as the strips land.
  constexpr std::size_t Huge = std::size_t(2) << 20;
  mapped_ = bytes_ + Huge;
  mapping_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    throw std::bad_alloc();
  }
  const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  at_ = reinterpret_cast<std::uint8_t*>((start + Huge - 1) & ~(Huge - 1));
  ::madvise(at_, bytes_, MADV_HUGEPAGE);
}

IncomingPicture::~IncomingPicture() {
  if (mapping_) ::munmap(mapping_, mapped_);
}

std::size_t IncomingPicture::Room() const { return std::min(StripBytes, bytes_ - got_); }

void IncomingPicture::Took(std::size_t bytes) {
  if (bytes > Room()) Invalid();
  got_ += bytes;
}

QImage IncomingPicture::Take(QSize& fullSize) {
  if (!Whole()) Invalid();
  auto* mapping = new Mapping{mapping_, mapped_};
  mapping_ = nullptr;
  QImage image(static_cast<const uchar*>(at_), picture_.width, picture_.height, picture_.stride,
               picture_.format == DecoderMessage::Rgb32 ? QImage::Format_RGB32
                                                        : QImage::Format_ARGB32_Premultiplied,
               Unmap, mapping);
  if (image.isNull()) {
    Unmap(mapping);
    throw std::bad_alloc();
  }
  fullSize = QSize(picture_.fullWidth, picture_.fullHeight);
  return image;
}

bool WaitingForDecoder() { return withinWait; }

bool ReadDecoderMessage(const std::uint8_t* bytes, std::size_t size, DecoderMessage& out) {
  if (size != sizeof(DecoderMessage)) return false;
  DecoderMessage m;
  std::memcpy(&m, bytes, sizeof m);
  if (m.magic != DecoderMessage::Magic) return false;
  auto within = [](long long w, long long h) {
    return w > 0 && h > 0 && w <= MaxPicturePixels / h;
  };
  switch (m.kind) {
    case DecoderMessage::Declared:
      if (!within(m.width, m.height)) return false;
      break;
    case DecoderMessage::Picture:
      // A reduced decode is smaller than the whole picture, never larger.
      if (!within(m.width, m.height) || !within(m.fullWidth, m.fullHeight) ||
          m.width > m.fullWidth || m.height > m.fullHeight ||
          m.stride != 4 * std::uint32_t(m.width) ||
          (m.format != DecoderMessage::Rgb32 && m.format != DecoderMessage::Argb32Premultiplied))
        return false;
      break;
    case DecoderMessage::Refused:
    case DecoderMessage::Rows:
    case DecoderMessage::Done: break;
    default: return false;
  }
  out = m;
  return true;
}

}  // namespace rt::detail
