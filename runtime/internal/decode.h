// Inside the decoder process: an untrusted file's bytes to pixels, by content, with every check
// the game asks of a picture before and after it is decoded.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

namespace rt::detail {

// The size the file's headers declare for what would be decoded, the largest canvas, tile or
// auxiliary picture among them; an empty size when the headers are damaged, or declare more
// than maxPixels anywhere, which is refused before anything is decoded.
QSize DeclaredSize(const QByteArray& data, long long maxPixels);

// Decodes the picture upright, Format_RGB32 or Format_ARGB32_Premultiplied at 96 pixels per
// inch; a null image for a file that is damaged, cut short, unknown or over maxPixels. With
// atLeast given, a JPEG may be decoded smaller, to no fewer pixels; fullSize gets the upright
// size of the whole picture. A JPEG is decoded into the image canvas makes, when it is given
// and makes one of the size asked for.
QImage DecodePicture(const QByteArray& data, QSize atLeast, long long maxPixels, QSize& fullSize,
                     const std::function<QImage(QSize)>& canvas = {});

}  // namespace rt::detail
