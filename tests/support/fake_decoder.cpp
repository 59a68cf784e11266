// A decoder that misbehaves as TAVRO_FAKE_DECODER says, in place of the real one: the game must
// take each way as an invalid picture, in its own time, and carry on.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/internal/decoder.h"

using rt::detail::DecoderMessage;

namespace {

constexpr int Socket = 3;

void Send(const DecoderMessage& m, int fd = -1, int fd2 = -1) {
  iovec io{const_cast<DecoderMessage*>(&m), sizeof m};
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  msghdr h{};
  h.msg_iov = &io;
  h.msg_iovlen = 1;
  if (fd >= 0) {
    const int fds[2] = {fd, fd2};
    const int n = fd2 >= 0 ? 2 : 1;
    h.msg_control = control;
    h.msg_controllen = CMSG_SPACE(n * sizeof(int));
    cmsghdr* c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(n * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds, n * sizeof(int));
  }
  sendmsg(Socket, &h, MSG_NOSIGNAL);
}

// Pixels of a 2 x 2 picture, sealed or not, of the bytes given.
int Pixels(std::size_t bytes, bool seal) {
  const int fd = memfd_create("fake", MFD_ALLOW_SEALING);
  if (ftruncate(fd, off_t(bytes)) != 0) std::abort();
  if (seal) fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
  return fd;
}

}  // namespace

int main() {
  const char* how = std::getenv("TAVRO_FAKE_DECODER");
  const std::string mode = how ? how : "";
  DecoderMessage request;
  if (recv(Socket, &request, sizeof request, 0) != ssize_t(sizeof request)) return 1;
  DecoderMessage declared;
  declared.kind = DecoderMessage::Declared;
  declared.width = declared.height = 2;
  DecoderMessage picture;
  picture.kind = DecoderMessage::Picture;
  picture.width = picture.height = picture.fullWidth = picture.fullHeight = 2;
  picture.stride = 8;
  if (mode == "crash") std::abort();
  if (mode == "silent") pause();
  if (mode == "exit") return 0;
  if (mode == "garbage") {
    write(Socket, "garbage", 7);
    pause();
  }
  if (mode == "too-large") {
    declared.width = declared.height = 16385;  // one row more than the limit's square
    Send(declared);
    pause();
  }
  Send(declared);
  if (mode == "hang") pause();
  if (mode == "unsealed") Send(picture, Pixels(16, false));
  else if (mode == "short") Send(picture, Pixels(12, true));
  else if (mode == "two") Send(picture, Pixels(16, true), Pixels(16, true));
  else if (mode == "no-pixels") Send(picture);
  else if (mode == "whole") Send(picture, Pixels(16, true));
  pause();
}
