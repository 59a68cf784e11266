// Inside the runtime: whether the bytes of an untrusted file hold all of the picture its
// headers announce. Pure functions of the bytes, so the fuzzer reaches them without Qt or files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

namespace rt::detail {

// What a HEIF file's boxes say of its primary picture, read without decoding anything.
struct HeifFacts {
  long long width = 0, height = 0;  // the primary picture's canvas, before any turn
  // Its transformations in the order they apply: 'r' a turn of 90 * value degrees
  // anti-clockwise, 'm' a mirror (value 0 top to bottom, 1 left to right), 'c' a crop.
  struct Step {
    char kind;
    int value;
  };
  std::vector<Step> steps;
};

// True when every picture the file holds, coded or put together from others (the canvas of a
// grid or an overlay, every tile, alpha and depth planes, thumbnails), declares at most
// maxPixels, and each grid and overlay names pictures that are there, of a kind that can be
// decoded, that cover its canvas: a decoder would otherwise allocate what the boxes claim,
// or fail an assertion, before it found out. False too for a file whose boxes cannot be read.
bool HeifWithinLimit(Bytes d, long long maxPixels, HeifFacts* facts = nullptr);

}  // namespace rt::detail
