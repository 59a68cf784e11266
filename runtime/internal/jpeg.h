// Inside the runtime: JPEG decoding through libjpeg-turbo.
#pragma once

#include <QByteArray>
#include <QImage>

namespace rt::detail {

struct RowSink;

enum class JpegResult { Decoded, Damaged, TooLarge, NotHandled };

// The size the header declares, as stored; empty when it cannot be read.
QSize JpegSize(const QByteArray& data);
// Decodes to Format_RGB32, upright by its EXIF orientation. NotHandled leaves the file to
// Qt's reader (CMYK and YCCK pictures). With atLeast given, the decode may be reduced to as
// little as that many pixels; fullSize gets the upright size of the whole picture. A picture
// stored upright goes to the sink, when one is given, a strip of rows at a time, and the image
// stays null.
JpegResult DecodeJpeg(const QByteArray& data, long long maxBytes, QImage& image,
                      QSize atLeast = QSize(), QSize* fullSize = nullptr, RowSink* sink = nullptr);

}  // namespace rt::detail
