// Inside the runtime: whether the bytes of an untrusted file hold all of the picture its
// headers announce. Pure functions of the bytes, so the fuzzer reaches them without Qt or files.
#pragma once

#include <cstdint>
#include <span>

namespace rt::detail {

using Bytes = std::span<const std::uint8_t>;

// The decoders draw whatever a cut-off file still holds and call it a picture; the run time
// refused such files, and so does the loader, by these.
bool JpegComplete(Bytes d);
bool BmpComplete(Bytes d);
bool GifComplete(Bytes d);
bool TiffComplete(Bytes d);
// By the file's signature; a format none of the above reads counts as whole here, and its
// decoder judges it.
bool PictureComplete(Bytes d);

}  // namespace rt::detail
