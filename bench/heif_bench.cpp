// A phone's 12-megapixel HEIC photo through the dialog, against libheif's own decode of it and
// the raw write of the kept bitmap.
#include <benchmark/benchmark.h>

#include <libheif/heif.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdint>

#include "bench/baseline.h"
#include "bench/loads.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

namespace {

constexpr int Width = 4032, Height = 3024;  // a phone camera's 12 megapixels

// Photo-like, encoded once by libheif's HEVC encoder at the quality phones use; later runs
// reuse it.
QString HeicPath() {
  static const QString path = [] {
    const QString p = QDir(BenchFolder()).filePath("photo-4032x3024.heic");
    if (QFile::exists(p)) return p;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 80);
    heif_image* image = nullptr;
    heif_image_create(Width, Height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, Width, Height, 8);
    int stride = 0;
    std::uint8_t* rows = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const QImage photo = PhotoLike({Width, Height});
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const QRgb from = photo.pixel(x, y);
        std::uint8_t* px = rows + y * stride + 3 * x;
        px[0] = std::uint8_t(qRed(from)), px[1] = std::uint8_t(qGreen(from)),
        px[2] = std::uint8_t(qBlue(from));
      }
    heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    heif_context_write_to_file(context, p.toLocal8Bit().constData());
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return p;
  }();
  return path;
}

// What heif-convert does before it writes anything: read the boxes, decode the primary
// picture to interleaved 8-bit RGB, with libheif's own settings.
void DecodeWithLibheif(const QByteArray& data) {
  heif_context* context = heif_context_alloc();
  heif_context_read_from_memory_without_copy(context, data.constData(), size_t(data.size()),
                                             nullptr);
  heif_image_handle* handle = nullptr;
  heif_context_get_primary_image_handle(context, &handle);
  heif_image* image = nullptr;
  heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
  benchmark::DoNotOptimize(image);
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
}

void HeicDecodeLibheif(benchmark::State& state) {
  const QByteArray data = Bytes(HeicPath());
  for (auto _ : state) DecodeWithLibheif(data);
}
BENCHMARK(HeicDecodeLibheif)->Unit(benchmark::kMillisecond)->UseRealTime();

void HeicThroughTheDialog(benchmark::State& state) {
  GameFixture game;
  game.Start();
  const std::string path = HeicPath().toStdString();
  for (auto _ : state)
    if (!PuzzleTestAccess::LoadPuzzlePicture(game.main, path, true)) state.SkipWithError("failed");
}
BENCHMARK(HeicThroughTheDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

// The goal as a ratio, each part timed back to back in every iteration, as the machine's speed
// drifts: the dialog's load, cut and save over libheif's decode plus the raw write.
void HeicRatios(benchmark::State& state) {
  GameFixture game;
  game.Start();
  const std::string path = HeicPath().toStdString();
  const QByteArray data = Bytes(HeicPath());
  const QByteArray bytes(KeptBitmapSize(Width, Height), 'x');
  const QString raw = QDir(BenchFolder()).filePath("raw.bin");
  double decode = 0, write = 0, load = 0;
  for (auto _ : state) {
    const std::vector<double> s =
        InTurn({[&] { DecodeWithLibheif(data); }, [&] { RawWrite(bytes, raw); },
                [&] { PuzzleTestAccess::LoadPuzzlePicture(game.main, path, true); }});
    decode += s[0], write += s[1], load += s[2];
    state.SetIterationTime(s[0] + s[1] + s[2]);
  }
  state.counters["decode_ms"] = 1000 * decode / double(state.iterations());
  state.counters["write_ms"] = 1000 * write / double(state.iterations());
  state.counters["dialog_ms"] = 1000 * load / double(state.iterations());
  state.counters["dialog_over_decode_and_write"] = load / (decode + write);
}
BENCHMARK(HeicRatios)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void HeicDecoderAgainstInProcess(benchmark::State& state) {
  DecoderAgainstInProcess(state, HeicPath());
  state.SetLabel("12 MP HEIC");
}
BENCHMARK(HeicDecoderAgainstInProcess)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace
