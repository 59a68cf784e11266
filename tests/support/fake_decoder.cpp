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

// The socket must already be open on this descriptor when the program starts; nothing here opens
// it.
constexpr int Socket = 3;

// Gathers the header and the given number of zero bytes into one sendmsg call, so they leave
// together. The count may not exceed the 64 bytes of the array. A descriptor of 0 or more travels
// as SCM_RIGHTS control data, and MSG_NOSIGNAL keeps a closed peer from killing this process with
// SIGPIPE.
void Send(const DecoderMessage& m, int bytes = 0, int fd = -1) {
  const unsigned char pixels[64] = {};
  iovec io[2] = {{const_cast<DecoderMessage*>(&m), sizeof m},
                 {const_cast<unsigned char*>(pixels), std::size_t(bytes)}};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr h{};
  h.msg_iov = io;
  h.msg_iovlen = bytes ? 2 : 1;
  if (fd >= 0) {
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  sendmsg(Socket, &h, MSG_NOSIGNAL);
}

}  // namespace

int main() {
  const char* how = std::getenv("TAVRO_FAKE_DECODER");
  const std::string mode = how ? how : "";
  DecoderMessage request;
  // Nothing is sent before a whole request has arrived, so each mode acts on a peer that is
  // already waiting for its answer.
  if (recv(Socket, &request, sizeof request, 0) != ssize_t(sizeof request)) return 1;
  DecoderMessage declared;
  declared.kind = DecoderMessage::Declared;
  declared.width = declared.height = 2;
  DecoderMessage picture;
  picture.kind = DecoderMessage::Picture;
  picture.width = picture.height = picture.fullWidth = picture.fullHeight = 2;
  // Two pixels of 4 bytes make a row of 8, and two rows make the 16 bytes the modes below count
  // against.
  picture.stride = 8;
  DecoderMessage rows, done;
  rows.kind = DecoderMessage::Rows;
  done.kind = DecoderMessage::Done;
  if (mode == "crash") std::abort();
  // Pausing keeps the process and its socket alive, so the peer sees silence rather than a closed
  // connection, as it would after exit or crash.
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
  // The 2 x 2 picture's 16 bytes, in strips of 8 or otherwise.
  if (mode == "whole") {
    Send(picture);
    Send(rows, 8);
    Send(rows, 8);
    Send(done);
  } else if (mode == "short") {
    // Done comes after 12 of the 16 bytes, leaving the second row half filled.
    Send(picture);
    Send(rows, 12);
    Send(done);
  } else if (mode == "long") {
    Send(picture);
    // The strips add up to 12 + 8 = 20 bytes, 4 more than the picture holds; the second one
    // crosses the end.
    Send(rows, 12);
    Send(rows, 8);
    Send(done);
  } else if (mode == "no-pixels") {
    Send(picture);
    Send(done);
  } else if (mode == "descriptor") {
    // The pixels are complete and in order here, so the attached descriptor is the only thing out
    // of place.
    Send(picture, 0, memfd_create("fake", 0));
    Send(rows, 16);
    Send(done);
  } else if (mode == "pixels-first") {
    Send(rows, 16);
    Send(picture);
    Send(done);
  } else if (mode == "no-done") {
    Send(picture);
    Send(rows, 16);
  }
  pause();
}
