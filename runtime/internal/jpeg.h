// Inside the runtime: JPEG decoding through libjpeg-turbo.
#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

namespace rt::detail {

enum class JpegResult { Decoded, Damaged, TooLarge, NotHandled };

// The size the header declares, as stored; empty when it cannot be read.
QSize JpegSize(const QByteArray& data);
// Decodes to Format_RGB32, upright by its EXIF orientation. NotHandled leaves the file to
// Qt's reader (CMYK and YCCK pictures). With atLeast given, the decode may be reduced to as
// little as that many pixels; fullSize gets the upright size of the whole picture. The rows
// go into the image canvas makes for the decoded size, when it is given and makes one.
JpegResult DecodeJpeg(const QByteArray& data, long long maxBytes, QImage& image,
                      QSize atLeast = QSize(), QSize* fullSize = nullptr,
                      const std::function<QImage(QSize)>& canvas = {});

}  // namespace rt::detail
