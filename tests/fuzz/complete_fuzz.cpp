// Arbitrary bytes through the completeness checks of picture files and the size checks of HEIF
// boxes, each whatever the signature: they read untrusted headers and offsets, and only the
// bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/internal/complete.h"

namespace {

struct Check {
  const char* signature;
  std::size_t length;
  bool (*whole)(rt::detail::Bytes);
};
constexpr Check checks[] = {
    {"II*\0", 4, rt::detail::TiffComplete},    {"MM\0*", 4, rt::detail::TiffComplete},
    {"\xFF\xD8", 2, rt::detail::JpegComplete}, {"BM", 2, rt::detail::BmpComplete},
    {"GIF8", 4, rt::detail::GifComplete},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that a read one byte past its end is caught even
  // where the fuzzer's own buffer has room.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const rt::detail::Bytes d(bytes.data(), bytes.size());
  const bool verdict = rt::detail::PictureComplete(d);
  bool claimed = false;
  for (const Check& check : checks) {
    const bool whole = check.whole(d);
    if (claimed || size < check.length || std::memcmp(data, check.signature, check.length) != 0)
      continue;
    // The signature picks the one check whose verdict stands.
    claimed = true;
    if (whole != verdict) std::abort();
  }
  // Bytes no check claims are left to their decoder to judge.
  if (!claimed && !verdict) std::abort();
  // The boxes of a HEIF file, whatever its signature: they read untrusted sizes and offsets.
  rt::detail::HeifFacts facts;
  if (rt::detail::HeifWithinLimit(d, 1LL << 28, &facts) && (facts.width <= 0 || facts.height <= 0))
    std::abort();
  return 0;
}
