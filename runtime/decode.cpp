// Decoding an untrusted picture file by its content: JPEG through libjpeg-turbo, HEIC and AVIF
// through libheif, the rest through Qt's readers. Runs in the decoder process only.
#include "runtime/internal/decode.h"

#include <QBuffer>
#include <QImageReader>

#include <tiffio.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/internal/complete.h"
#include "runtime/internal/heif.h"
#include "runtime/internal/jpeg.h"

namespace rt::detail {

namespace {

bool WithinLimit(qint64 width, qint64 height, long long maxPixels) {
  return width > 0 && height > 0 && width <= maxPixels / height;
}

Bytes BytesOf(const QByteArray& data) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()));
}

// Qt's reader over the bytes, judging the format by content and turning a photo upright.
struct Reader {
  explicit Reader(const QByteArray& data) : bytes(data), buffer(&bytes) {
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
  }
  QSize Size() {
    QSize size = reader.size();
    if (size.height() < 0) size.setHeight(-size.height());  // a bitmap stored top row first
    return size;
  }
  QByteArray bytes;
  QBuffer buffer;
  QImageReader reader;
};

// Qt's TIFF reader goes through libtiff, whose JPEG codec passes on libjpeg's warnings of
// damaged data and draws the picture all the same; they come here instead of to standard error.
bool tiffDamaged = false;

void OnTiffWarning(const char* module, const char* format, va_list args) {
  if (!module || std::strcmp(module, "JPEGLib") != 0) return;
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  // What a plain JPEG may say and still have every pixel decoded, as DecodeJpeg lets pass.
  for (const char* whole :
       {"unknown JFIF revision", "Unknown Adobe color transform", "extraneous bytes before marker"})
    if (std::strstr(text, whole)) return;
  tiffDamaged = true;
}

void OnTiffError(const char*, const char*, va_list) { tiffDamaged = true; }

void ListenToLibtiff() {
  TIFFSetWarningHandler(OnTiffWarning);
  TIFFSetErrorHandler(OnTiffError);
}

// True when Qt's reader has read a picture without a word of damage since the last call.
bool ReaderHeardNoDamage() {
  const bool whole = !tiffDamaged;
  tiffDamaged = false;
  return whole;
}

}  // namespace

QSize DeclaredSize(const QByteArray& data, long long maxPixels) {
  ListenToLibtiff();
  QSize size;
  if (data.startsWith("\xFF\xD8")) {
    size = JpegSize(data);
    // CMYK and YCCK files go to Qt's reader, which reads the same header.
    if (size.isEmpty()) size = Reader(data).Size();
  } else if (const HeifResult heif = HeifSize(data, maxPixels, size);
             heif != HeifResult::NotHandled) {
    if (heif != HeifResult::Decoded) return QSize();
  } else {
    size = Reader(data).Size();
  }
  if (!size.isValid() || !WithinLimit(size.width(), size.height(), maxPixels)) return QSize();
  return size;
}

QImage DecodePicture(const QByteArray& data, QSize atLeast, long long maxPixels, QSize& fullSize,
                     RowSink* sink) {
  fullSize = QSize();
  if (data.isEmpty()) return QImage();
  QImage image;
  JpegResult jpeg = JpegResult::NotHandled;
  if (data.startsWith("\xFF\xD8"))
    jpeg = DecodeJpeg(data, maxPixels * 4, image, atLeast, &fullSize, sink);
  if (jpeg == JpegResult::Damaged || jpeg == JpegResult::TooLarge) return QImage();
  if (jpeg == JpegResult::Decoded && sink && sink->taken) return QImage();
  HeifResult heif = HeifResult::NotHandled;
  if (jpeg == JpegResult::NotHandled) heif = DecodeHeif(data, maxPixels, image);
  if (heif == HeifResult::Damaged || heif == HeifResult::TooLarge) return QImage();
  if (jpeg == JpegResult::NotHandled && heif == HeifResult::NotHandled) {
    if (!PictureComplete(BytesOf(data))) return QImage();
    ListenToLibtiff();
    ReaderHeardNoDamage();
    Reader in(data);
    const QSize size = in.Size();
    if (size.isValid() && !WithinLimit(size.width(), size.height(), maxPixels)) return QImage();
    // Filled before the reader draws into it, which it does when size and format match:
    // pixels a run-length bitmap jumps over are the first colour, never memory contents.
    const QImage::Format format = in.reader.imageFormat();
    if (size.isValid() && format != QImage::Format_Invalid) {
      image = QImage(size, format);
      if (image.isNull()) return QImage();
      image.fill(0);
    }
    if (!in.reader.read(&image) || !ReaderHeardNoDamage()) return QImage();
  }
  if (image.isNull() || !WithinLimit(image.width(), image.height(), maxPixels)) return QImage();
  // One pixel format for every picture, so that cutting and saving never copy it whole.
  if (image.format() != QImage::Format_RGB32 &&
      image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
  if (fullSize.isEmpty()) fullSize = image.size();
  return image;
}

}  // namespace rt::detail
