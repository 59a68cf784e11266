// HEIF pictures through libheif: HEIC from phones through libde265, AVIF through libaom.
#include "runtime/internal/heif.h"

#include <libheif/heif.h>

#include <QTransform>
#include <QtGlobal>

#include <climits>
#include <cstdint>
#include <memory>

#include "runtime/internal/complete.h"

namespace rt::detail {

void InitHeif() {
  // Never undone: the built-in decoders live as long as the program.
  static const bool done = [] {
    heif_init(nullptr);
    return true;
  }();
  static_cast<void>(done);
}

namespace {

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

// The primary picture's handle, read from the boxes alone; nothing is decoded yet. Every size
// the boxes declare is checked first, as libheif takes the primary picture's own for the
// canvas of a grid or an overlay and allocates what a grid's canvas says.
HeifResult Open(const QByteArray& data, long long maxPixels, Context& context, Handle& handle,
                HeifFacts& facts) {
  if (!IsHeif(data)) return HeifResult::NotHandled;
  if (!HeifWithinLimit(
          Bytes(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())),
          maxPixels, &facts))
    return HeifResult::Damaged;
  InitHeif();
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

// The turns and mirrors the file asks for, in its order, where libheif 1.15 refuses them (a
// mirror of a picture of more than 8 bits in AV1).
QImage Transformed(QImage image, const HeifFacts& facts) {
  for (const HeifFacts::Step& step : facts.steps) {
    if (step.kind == 'r' && step.value)
      image = image.transformed(QTransform().rotate(-90.0 * step.value));
    else if (step.kind == 'm') image = image.mirrored(step.value == 1, step.value == 0);
    if (image.isNull()) break;
  }
  return image;
}

bool OwnStepsWillDo(const HeifFacts& facts) {
  bool any = false;
  for (const HeifFacts::Step& step : facts.steps) {
    if (step.kind == 'c') return false;  // a crop is libheif's to make
    any = true;
  }
  return any;
}

}  // namespace

HeifResult HeifSize(const QByteArray& data, long long maxPixels, QSize& size) {
  Context context;
  Handle handle;
  HeifFacts facts;
  const HeifResult opened = Open(data, maxPixels, context, handle, facts);
  if (opened == HeifResult::Decoded)
    size = QSize(heif_image_handle_get_width(handle.get()),
                 heif_image_handle_get_height(handle.get()));
  return opened;
}

HeifResult DecodeHeif(const QByteArray& data, long long maxPixels, QImage& image) {
  image = QImage();
  Context context;
  Handle handle;
  HeifFacts facts;
  const HeifResult opened = Open(data, maxPixels, context, handle, facts);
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
  heif_error error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                                       heif_chroma_interleaved_RGBA, options.get());
  bool own = false;
  if (error.code == heif_error_Unsupported_feature && OwnStepsWillDo(facts)) {
    if (decoded) heif_image_release(decoded);
    decoded = nullptr;
    options->ignore_transformations = 1;
    own = true;
    error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                              heif_chroma_interleaved_RGBA, options.get());
  }
  if (error.code != heif_error_Ok || !decoded) {
    if (decoded) heif_image_release(decoded);
    return HeifResult::Damaged;
  }
  // Decoded as stored, the picture has the canvas's own size, a quarter turn from the upright.
  bool turned = false;
  if (own)
    for (const HeifFacts::Step& step : facts.steps) turned ^= step.kind == 'r' && (step.value & 1);
  const int storedWidth = turned ? height : width, storedHeight = turned ? width : height;
  int stride = 0;
  std::uint8_t* rows = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
  if (!rows || heif_image_get_width(decoded, heif_channel_interleaved) != storedWidth ||
      heif_image_get_height(decoded, heif_channel_interleaved) != storedHeight ||
      heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) != 8 ||
      stride < 4 * storedWidth || stride % 4 != 0) {
    heif_image_release(decoded);
    return HeifResult::Damaged;
  }
  ToQtOrder(rows, stride, storedWidth, storedHeight, alpha);
  image = QImage(rows, storedWidth, storedHeight, stride,
                 alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32, ReleaseImage,
                 decoded);
  if (image.isNull()) {
    heif_image_release(decoded);
    return HeifResult::TooLarge;
  }
  if (own) image = Transformed(std::move(image), facts);
  return image.isNull() ? HeifResult::TooLarge : HeifResult::Decoded;
}

}  // namespace rt::detail
