// Arbitrary bytes as the decoder's answer, through the game's reading of it: the picture's
// message, then strips of whatever sizes the input chooses, each taken into the picture as the
// socket would land it, and the pixels read to the last one when it comes out whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/forms.h"
#include "runtime/internal/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rt::detail::DecoderMessage;
  DecoderMessage m;
  if (size < sizeof m) {
    rt::detail::ReadDecoderMessage(data, size, m);
    return 0;
  }
  if (!rt::detail::ReadDecoderMessage(data, sizeof m, m) || m.kind != DecoderMessage::Picture)
    return 0;
  // Pictures beyond a few megabytes would only slow the search.
  if (std::size_t(m.stride) * std::size_t(m.height) > (1u << 24)) return 0;
  try {
    rt::detail::IncomingPicture picture(m);
    // Each strip: two bytes of its length, then as many of the input's bytes as are left.
    for (std::size_t at = sizeof m; at + 2 <= size;) {
      std::size_t strip = std::size_t(data[at]) << 8 | data[at + 1];
      at += 2;
      strip = std::min(strip, size - at);
      // What the socket would put there: no more than the room, or the message is refused.
      if (strip > picture.Room()) break;
      std::memcpy(picture.Next(), data + at, strip);
      picture.Took(strip);
      at += strip;
    }
    if (!picture.Whole()) return 0;
    QSize full;
    const QImage image = picture.Take(full);
    unsigned sum = 0;
    for (int y = 0; y < image.height(); ++y) {
      const uchar* line = image.constScanLine(y);
      for (int x = 0; x < image.bytesPerLine(); ++x) sum += line[x];
    }
    if (image.width() != m.width || image.height() != m.height || full.width() < m.width)
      std::abort();
    const volatile unsigned read = sum;
    static_cast<void>(read);
  } catch (const rt::Error&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
