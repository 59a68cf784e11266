// Inside the runtime: pictures decoded by the decoder process, and the messages the game and
// that process exchange.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <string>

namespace rt::detail {

// The program that decodes pictures, as the game's layout finds it.
const std::string& DecoderProgram();
void SetDecoderProgram(std::string path);

// Starts a decoder process to wait for the next load, unless one for the same program waits.
void PrepareDecoder();
// Decodes the open regular file in the decoder process, a JPEG at no fewer than atLeast pixels
// when it is given; fullSize gets the whole picture's upright size. The image maps the pixels
// the decoder wrote, read-only. Raises Error 481 when the decoder refuses the file, dies, runs
// over its limits or its time, or answers in any way but the one expected.
QImage DecodeOutside(int fd, QSize atLeast, QSize& fullSize);
// True while a load waits for the decoder: the windows take no drop meanwhile.
bool WaitingForDecoder();

// One message on the decoder's socket, each way: the game's request (a decode, with the least
// size wanted), the size the file declares once its headers are read, and the outcome, with
// the memfd of the pixels for a picture.
struct DecoderMessage {
  static constexpr std::uint32_t Magic = 0x54504431;  // "TPD1"
  enum Kind : std::uint32_t { Request = 1, Declared = 2, Picture = 3, Refused = 4 };
  enum Format : std::uint32_t { Rgb32 = 0, Argb32Premultiplied = 1 };
  std::uint32_t magic = Magic;
  std::uint32_t kind = Refused;
  std::int32_t width = 0, height = 0;          // asked for, declared, or decoded
  std::int32_t fullWidth = 0, fullHeight = 0;  // the whole picture's, for a picture
  std::uint32_t format = Rgb32;
  std::uint32_t stride = 0;
};
static_assert(sizeof(DecoderMessage) == 32);

// The pixels of a picture the decoder sent, mapped read-only from its memfd, which it closes;
// raises Error 481 when the memfd is not sealed or not of the size the message gives.
QImage MapPicture(const DecoderMessage& message, int memfd, QSize& fullSize);
// Reads one message from the decoder: false for anything but a message of exactly this size,
// of a kind it may send, whose sizes lie within the picture-size limit and agree.
bool ReadDecoderMessage(const std::uint8_t* bytes, std::size_t size, DecoderMessage& out);
// The bytes a picture's pixels take, as the message gives them.
std::size_t PixelBytes(const DecoderMessage& m);
// True when fd is a memfd sealed against shrinking, growing and writing, of exactly `bytes`:
// mapped, it cannot be cut short under the game, so no read of it raises SIGBUS.
bool SealedPixels(int fd, std::size_t bytes);

}  // namespace rt::detail
