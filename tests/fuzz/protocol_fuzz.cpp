// Arbitrary bytes as the decoder's answer, through the game's reading of it: the message, then
// a memfd of whatever size and seals the input chooses, mapped and read to its last pixel.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/forms.h"
#include "runtime/internal/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rt::detail::DecoderMessage;
  if (size < 1 + sizeof(DecoderMessage)) {
    DecoderMessage m;
    rt::detail::ReadDecoderMessage(data, size, m);
    return 0;
  }
  // The first byte: the seals, and whether the memfd is as long as the rest of the input or
  // as long as the message says.
  const std::uint8_t how = data[0];
  DecoderMessage m;
  if (!rt::detail::ReadDecoderMessage(data + 1, sizeof m, m) || m.kind != DecoderMessage::Picture)
    return 0;
  const std::uint8_t* rest = data + 1 + sizeof m;
  const std::size_t restSize = size - 1 - sizeof m;
  const std::size_t wanted = rt::detail::PixelBytes(m);
  // Pictures beyond a few megabytes of memfd would only slow the search.
  const std::size_t length = (how & 8) ? restSize : std::min<std::size_t>(wanted, 1 << 24);
  const int fd = memfd_create("answer", MFD_ALLOW_SEALING | MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, off_t(length)) != 0) std::abort();
  if (restSize && length) pwrite(fd, rest, std::min(restSize, length), 0);
  int seals = 0;
  if (how & 1) seals |= F_SEAL_SHRINK;
  if (how & 2) seals |= F_SEAL_GROW;
  if (how & 4) seals |= F_SEAL_WRITE;
  if (seals) fcntl(fd, F_ADD_SEALS, seals);
  try {
    QSize full;
    const QImage image = rt::detail::MapPicture(m, fd, full);
    // Every byte of every row, as the cut reads them.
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
