// JPEG decoding straight through libjpeg-turbo: a third faster than Qt's reader on a large
// photo, and it tells a cut-off file from a whole one.
#include "runtime/internal/jpeg.h"

#include <jerror.h>
#include <jpeglib.h>

#include <QTransform>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/internal/byte_order.h"
#include "runtime/internal/decode.h"
#include "runtime/internal/decoder.h"

namespace rt::detail {

namespace {

// Rows a strip holds at most, however narrow the picture.
constexpr std::size_t MaxStripRows = 16;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool corrupt = false;
  bool ranOut = false;
};

void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Level -1 is a warning. Some leave every pixel decoded from the file: a JFIF revision the
// decoder does not know, stray bytes between segments, an unknown Adobe transform code. The
// others mean the decoder made up data (zeros for a scan that ended early, a bad code, a lost
// restart) and would paint grey: such a picture is refused.
void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  switch (info->err->msg_code) {
    case JWRN_JFIF_MAJOR:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_ADOBE_XFORM: break;
    case JWRN_JPEG_EOF:
      // The file ended without its end marker: whole only if every scan arrived.
      error->ranOut = true;
      break;
    default: error->corrupt = true;
  }
}

// After a file that ended without its end marker. A Huffman scan that ran short has already
// warned; what remains is a scan that never began: a component no scan has reached, or in a
// progressive file a coefficient not yet refined to its last bit. Arithmetic-coded data may
// legally stop short of its last bytes, so there a missing end cannot be told from a cut.
bool EveryScanArrived(const jpeg_decompress_struct& info) {
  if (info.arith_code) return false;
  for (int c = 0; c < info.num_components; ++c) {
    if (!info.comp_info[c].quant_table) return false;
    if (info.progressive_mode)
      for (int k = 0; k < DCTSIZE2; ++k)
        if (info.coef_bits[c][k] != 0) return false;
  }
  return true;
}

int ExifOrientation(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 ||
        std::memcmp(m->data, "Exif\0\0", 6) != 0)
      continue;
    const std::uint8_t* tiff = m->data + 6;
    const size_t size = m->data_length - 6;
    const bool big = tiff[0] == 'M';
    auto u16 = [&](size_t at) -> unsigned { return U16(tiff + at, big); };
    auto u32 = [&](size_t at) -> std::uint32_t { return U32(tiff + at, big); };
    // In size_t: an offset near 2^32 must not wrap past the bounds check.
    const size_t ifd = u32(4);
    if (ifd + 2 > size) return 1;
    const unsigned entries = u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
      const size_t at = ifd + 2 + 12 * i;
      if (at + 12 > size) return 1;
      if (u16(at) == 0x0112) {
        const unsigned v = u16(at + 8);
        return v >= 1 && v <= 8 ? int(v) : 1;
      }
    }
  }
  return 1;
}

// Mirror or flip first, then a quarter turn clockwise, as the orientation tag means.
QImage Upright(QImage image, int orientation) {
  switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    case 5: return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
  }
}

// Only plain data lives in this frame: a longjmp out of libjpeg skips no destructor.
JpegResult Decode(const QByteArray& data, long long maxBytes, QImage* out, int* orientation,
                  int needWidth, int needHeight, int* fullWidth, int* fullHeight, RowSink* sink) {
  jpeg_decompress_struct info;
  ErrorManager error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = OnError;
  error.base.emit_message = OnMessage;
  // The strip a sink's rows go through, freed by hand on every way out.
  unsigned char* volatile strip = nullptr;
  if (setjmp(error.jump)) {
    std::free(strip);
    jpeg_destroy_decompress(&info);
    return JpegResult::Damaged;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE &&
      info.jpeg_color_space != JCS_RGB) {
    jpeg_destroy_decompress(&info);
    return JpegResult::NotHandled;  // CMYK and YCCK: Qt's reader knows their inversions
  }
  if (static_cast<long long>(info.image_width) * info.image_height * 4 > maxBytes) {
    jpeg_destroy_decompress(&info);
    return JpegResult::TooLarge;
  }
  *orientation = ExifOrientation(info);
  *fullWidth = int(info.image_width);
  *fullHeight = int(info.image_height);
  info.out_color_space = JCS_EXT_BGRX;  // QImage::Format_RGB32's byte order
  if (needWidth > 0 && needHeight > 0) {
    // The smallest of an eighth, a quarter and a half that still gives two decoded pixels to a
    // cell pixel, else the whole. An eighth reads only each block's mean; the quarter and the
    // half come from shortened transforms, and averaged two or more to a cell pixel they land
    // within two levels of the whole decode's cells, at a fraction of its time.
    const bool turned = *orientation >= 5;  // a quarter turn follows the decode
    const unsigned wide = unsigned(turned ? needHeight : needWidth);
    const unsigned high = unsigned(turned ? needWidth : needHeight);
    info.scale_denom = 8;
    for (unsigned eighths : {1u, 2u, 4u, 8u}) {
      info.scale_num = eighths;
      jpeg_calc_output_dimensions(&info);
      if (info.output_width >= 2 * wide && info.output_height >= 2 * high) break;
    }
  }
  jpeg_start_decompress(&info);
  const QSize size(int(info.output_width), int(info.output_height));
  if (sink && *orientation == 1) {
    // A strip of rows at a time that stays in the cache, as the decoder's own tools decode:
    // no buffer of the whole picture in this process.
    const std::size_t row = std::size_t(size.width()) * 4;
    const int rows = int(std::clamp<std::size_t>(StripBytes / row, 1, MaxStripRows));
    strip = static_cast<unsigned char*>(std::malloc(row * std::size_t(rows)));
    if (!strip || !sink->Begin(size, QSize(*fullWidth, *fullHeight))) {
      std::free(strip);
      jpeg_destroy_decompress(&info);
      return JpegResult::TooLarge;
    }
    JSAMPROW at[MaxStripRows];
    for (int i = 0; i < rows; ++i) at[i] = strip + std::size_t(i) * row;
    while (info.output_scanline < info.output_height) {
      JDIMENSION done = 0;
      while (done < JDIMENSION(rows) && info.output_scanline < info.output_height)
        done += jpeg_read_scanlines(&info, at + done, JDIMENSION(rows) - done);
      if (!sink->Rows(strip, row * done)) {
        std::free(strip);
        jpeg_destroy_decompress(&info);
        return JpegResult::Damaged;
      }
    }
    std::free(strip);
    strip = nullptr;
    sink->taken = true;
  } else {
    *out = QImage(size, QImage::Format_RGB32);
    if (out->isNull()) {
      jpeg_destroy_decompress(&info);
      return JpegResult::TooLarge;
    }
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out->scanLine(int(info.output_scanline));
      jpeg_read_scanlines(&info, &row, 1);
    }
  }
  // Asked before the end, which frees what the question reads.
  const bool everyScan = EveryScanArrived(info);
  jpeg_finish_decompress(&info);
  const bool whole = !error.corrupt && (!error.ranOut || everyScan);
  jpeg_destroy_decompress(&info);
  return whole ? JpegResult::Decoded : JpegResult::Damaged;
}

}  // namespace

// The header alone: only plain data in this frame, as in Decode.
QSize JpegSize(const QByteArray& data) {
  jpeg_decompress_struct info;
  ErrorManager error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = OnError;
  error.base.emit_message = OnMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return QSize();
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  const QSize size(int(info.image_width), int(info.image_height));
  jpeg_destroy_decompress(&info);
  return size;
}

JpegResult DecodeJpeg(const QByteArray& data, long long maxBytes, QImage& image, QSize atLeast,
                      QSize* fullSize, RowSink* sink) {
  int orientation = 1, w = 0, h = 0;
  const JpegResult result =
      Decode(data, maxBytes, &image, &orientation, atLeast.width(), atLeast.height(), &w, &h, sink);
  if (result != JpegResult::Decoded) {
    // Rows already handed on are no picture: the file was not whole.
    if (sink) sink->taken = false;
    image = QImage();
    return result;
  }
  if (sink && sink->taken) {
    if (fullSize) *fullSize = QSize(w, h);
    return JpegResult::Decoded;
  }
  image = Upright(std::move(image), orientation);
  if (fullSize) *fullSize = orientation >= 5 ? QSize(h, w) : QSize(w, h);
  return JpegResult::Decoded;
}

}  // namespace rt::detail
