// Inside the decoder process: an untrusted file's bytes to pixels, by content, with every check
// the game asks of a picture before and after it is decoded.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstddef>

namespace rt::detail {

// The size the file's headers declare for what would be decoded, the largest canvas, tile or
// auxiliary picture among them; an empty size when the headers are damaged, or declare more
// than maxPixels anywhere, which is refused before anything is decoded.
QSize DeclaredSize(const QByteArray& data, long long maxPixels);

// Where a decode may put its pixels as they come, rows in order from the top, instead of into one
// image of the whole: Begin with the decoded and the whole picture's size, then the rows'
// bytes at 4 a pixel; false from either stops the decode. Taken says all of them went there.
struct RowSink {
  virtual ~RowSink() = default;
  virtual bool Begin(QSize decoded, QSize whole) = 0;
  virtual bool Rows(const unsigned char* bytes, std::size_t size) = 0;
  bool taken = false;
};

// Decodes the picture upright, Format_RGB32 or Format_ARGB32_Premultiplied at 96 pixels per
// inch; a null image for a file that is damaged, cut short, unknown or over maxPixels. With
// atLeast given, a JPEG may be decoded smaller, to no fewer pixels; fullSize gets the upright
// size of the whole picture. A JPEG stored upright hands its rows to the sink, when one is
// given, and the image is then null with the sink taken.
QImage DecodePicture(const QByteArray& data, QSize atLeast, long long maxPixels, QSize& fullSize,
                     RowSink* sink = nullptr);

}  // namespace rt::detail
