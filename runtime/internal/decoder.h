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
// when it is given; fullSize gets the whole picture's upright size. The image holds the pixels
// the decoder sent, in the game's own memory, read-only. Raises Error 481 when the decoder refuses
// the file, dies, runs over its limits or its time, or answers in any way but the one expected.
QImage DecodeOutside(int fd, QSize atLeast, QSize& fullSize);
// True while a load waits for the decoder: the windows take no drop meanwhile.
bool WaitingForDecoder();

// One message on the decoder's socket, each way: the game's request (a decode, with the least
// size wanted, the picture's descriptor with it), the size the file declares once its headers
// are read, the picture's decoded size and format, then its pixels in order, a strip of at most
// StripBytes after each Rows message's header, and Done once every pixel came and the decoder
// found the file whole.
struct DecoderMessage {
  static constexpr std::uint32_t Magic = 0x54504432;  // "TPD2"
  enum Kind : std::uint32_t {
    Request = 1,
    Declared = 2,
    Picture = 3,
    Refused = 4,
    Rows = 5,
    Done = 6
  };
  enum Format : std::uint32_t { Rgb32 = 0, Argb32Premultiplied = 1 };
  std::uint32_t magic = Magic;
  std::uint32_t kind = Refused;
  std::int32_t width = 0, height = 0;          // asked for, declared, or decoded
  std::int32_t fullWidth = 0, fullHeight = 0;  // the whole picture's, for a picture
  std::uint32_t format = Rgb32;
  std::uint32_t stride = 0;
};
static_assert(sizeof(DecoderMessage) == 32);
// Small enough for one message on the socket, large enough that a photo takes a few hundred.
inline constexpr std::size_t StripBytes = 128 << 10;

// Reads one message from the decoder: false for anything but a message of exactly this size,
// of a kind it may send, whose sizes lie within the picture-size limit and agree.
bool ReadDecoderMessage(const std::uint8_t* bytes, std::size_t size, DecoderMessage& out);

// A picture as its strips come in: the game's own memory, sized by the Picture message, filled
// in order, whole once every byte came. Raises Error 481 for a message that does not agree
// with the picture's sizes, and bad_alloc when there is no memory for it.
class IncomingPicture {
 public:
  explicit IncomingPicture(const DecoderMessage& picture);
  ~IncomingPicture();
  IncomingPicture(const IncomingPicture&) = delete;
  IncomingPicture& operator=(const IncomingPicture&) = delete;
  // Where the next strip goes, and how much it may hold.
  std::uint8_t* Next() const { return at_ + got_; }
  std::size_t Room() const;
  // The bytes a strip put at Next().
  void Took(std::size_t bytes);
  bool Whole() const { return got_ == bytes_; }
  // The pixels, read-only; fullSize gets the whole picture's upright size. Whole only.
  QImage Take(QSize& fullSize);

 private:
  DecoderMessage picture_;
  std::uint8_t* at_ = nullptr;
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0, bytes_ = 0, got_ = 0;
};

}  // namespace rt::detail
