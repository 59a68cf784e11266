// Inside the runtime: HEIF pictures, HEIC and AVIF, through libheif.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace rt::detail {

// Loads libheif's decoders, once; later calls return at once.
void InitHeif();

enum class HeifResult { Decoded, Damaged, TooLarge, NotHandled };

// NotHandled when the data is not a HEIF file at all; Damaged when its boxes cannot be read or
// declare a picture over maxPixels anywhere. The size is the upright one, as shown.
HeifResult HeifSize(const QByteArray& data, long long maxPixels, QSize& size);
// Decodes the primary picture upright, as the file's rotation and mirror say, to 8 bits a
// channel: Format_RGB32, or Format_ARGB32_Premultiplied with an alpha plane. A picture over
// maxPixels is refused from its header, before anything is decoded.
HeifResult DecodeHeif(const QByteArray& data, long long maxPixels, QImage& image);

}  // namespace rt::detail
