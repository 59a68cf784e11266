// HEIF pictures through libheif: HEIC from phones through libde265, AVIF through libaom.
#include "runtime/internal/heif.h"

#include <libheif/heif.h>

#include <QtGlobal>

#include <climits>
#include <cstdint>
#include <memory>

namespace rt::detail {

namespace {

void InitOnce() {
  // Never undone: the built-in decoders live as long as the program.
  static const bool done = [] {
    heif_init(nullptr);
    return true;
  }();
  static_cast<void>(done);
}

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;

bool IsHeif(const QByteArray& data) {
  if (data.size() < 12) return false;
  const int length = int(std::min<qsizetype>(data.size(), INT_MAX));
  return heif_check_filetype(reinterpret_cast<const std::uint8_t*>(data.constData()), length) !=
         heif_filetype_no;
}

// The primary picture's handle, read from the boxes alone; nothing is decoded yet.
HeifResult Open(const QByteArray& data, Context& context, Handle& handle) {
  if (!IsHeif(data)) return HeifResult::NotHandled;
  InitOnce();
  context.reset(heif_context_alloc());
  if (!context) return HeifResult::TooLarge;
  // Tiles one after another on this thread: a pool of our own would need threads that a
  // process under a thread or address-space limit may not get.
  heif_context_set_max_decoding_threads(context.get(), 0);
  if (heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                 size_t(data.size()), nullptr)
          .code != heif_error_Ok)
    return HeifResult::Damaged;
  heif_image_handle* primary = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok ||
      !primary)
    return HeifResult::Damaged;
  handle.reset(primary);
  return HeifResult::Decoded;
}

// The decoder's RGBA bytes become Format_RGB32 or its premultiplied form in place, in the
// decoder's own buffer: no second copy of a photo that may be a gigabyte.
void ToQtOrder(std::uint8_t* rows, int stride, int width, int height, bool alpha) {
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = rows + qsizetype(stride) * y;
    auto* out = reinterpret_cast<QRgb*>(p);
    for (int x = 0; x < width; ++x, p += 4) {
      const QRgb pixel = qRgba(p[0], p[1], p[2], alpha ? p[3] : 255);
      out[x] = alpha ? qPremultiply(pixel) : pixel;
    }
  }
}

void ReleaseImage(void* image) { heif_image_release(static_cast<heif_image*>(image)); }

}  // namespace

HeifResult HeifSize(const QByteArray& data, QSize& size) {
  Context context;
  Handle handle;
  const HeifResult opened = Open(data, context, handle);
  if (opened == HeifResult::Decoded)
    size = QSize(heif_image_handle_get_width(handle.get()),
                 heif_image_handle_get_height(handle.get()));
  return opened;
}

HeifResult DecodeHeif(const QByteArray& data, long long maxPixels, QImage& image) {
  image = QImage();
  Context context;
  Handle handle;
  const HeifResult opened = Open(data, context, handle);
  if (opened != HeifResult::Decoded) return opened;
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0) return HeifResult::Damaged;
  if (width > maxPixels / height) return HeifResult::TooLarge;
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get());

  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  // A phone's 10-bit picture comes down to 8 bits; a damaged one is refused rather than shown
  // with the decoder's guesses.
  options->convert_hdr_to_8bit = 1;
  options->strict_decoding = 1;
  // AV1 through libaom, which decodes on the calling thread; dav1d would start a pool of its
  // own. An AVIF file says so in its brands.
  if (heif_has_compatible_brand(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                int(std::min<qsizetype>(data.size(), INT_MAX)), "avif") == 1)
    options->decoder_id = "aom";

  heif_image* decoded = nullptr;
  if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                        options.get())
              .code != heif_error_Ok ||
      !decoded) {
    if (decoded) heif_image_release(decoded);
    return HeifResult::Damaged;
  }
  int stride = 0;
  std::uint8_t* rows = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
  if (!rows || heif_image_get_width(decoded, heif_channel_interleaved) != width ||
      heif_image_get_height(decoded, heif_channel_interleaved) != height ||
      heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) != 8 ||
      stride < 4 * width || stride % 4 != 0) {
    heif_image_release(decoded);
    return HeifResult::Damaged;
  }
  ToQtOrder(rows, stride, width, height, alpha);
  image = QImage(rows, width, height, stride,
                 alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32, ReleaseImage,
                 decoded);
  if (image.isNull()) {
    heif_image_release(decoded);
    return HeifResult::TooLarge;
  }
  return HeifResult::Decoded;
}

}  // namespace rt::detail
