// Loading and cutting a large photo, against the limits set by the decoder and the disk.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/memory.h"
#include "runtime/basic.h"
#include "runtime/picture.h"
#include "tests/support/harness.h"

namespace {

QString Folder() {
  static const QString dir = [] {
    const QString d = QDir::temp().filePath("tavro-bench");
    QDir().mkpath(d);
    return d;
  }();
  return dir;
}

// A photo-like picture: smooth light with fine grain, so it compresses like a real one.
QString PhotoPath() {
  static const QString path = [] {
    const QString p = QDir(Folder()).filePath("photo-8000x6000.jpg");
    if (QFile::exists(p)) return p;
    QImage image(8000, 6000, QImage::Format_RGB32);
    QRandomGenerator noise(42);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int grain = int(noise.bounded(24u)) - 12;
        line[x] =
            qRgb(qBound(0, x * 255 / 8000 + grain, 255), qBound(0, y * 255 / 6000 + grain, 255),
                 qBound(0, 128 + ((x / 97 + y / 89) % 7) * 12 + grain, 255));
      }
    }
    image.save(p, "JPEG", 90);
    return p;
  }();
  return path;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

void Decode(const QByteArray& data);

// The sixteen pieces of a cut, as the main window paints them.
void Cut(GameFixture& game, const rt::Picture& p) {
  const double W = std::nearbyint(p.Width() / 1.75), H = std::nearbyint(p.Height() / 1.75);
  for (int k = 0; k < 16; ++k)
    game.main.picImageShow(k).PaintPicture(p, 0, 0, 765, 765, (k % 4) * std::nearbyint(W / 4),
                                           (k / 4) * std::nearbyint(H / 4), W / 4, H / 4);
}

void DecodeLibjpegTurbo(benchmark::State& state) {
  const QByteArray data = FileBytes(PhotoPath());
  for (auto _ : state) Decode(data);
}
BENCHMARK(DecodeLibjpegTurbo)->Unit(benchmark::kMillisecond)->UseRealTime();

void Decode(const QByteArray& data) {
  {
    // A fresh, uninitialised buffer each time, as every real load needs one.
    std::unique_ptr<unsigned char[]> pixels;
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 4;
    pixels.reset(new unsigned char[stride * info.output_height]);
    while (info.output_scanline < info.output_height) {
      unsigned char* row = pixels.get() + stride * info.output_scanline;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.get());
  }
}

void LoadPuzzlePicture(benchmark::State& state) {
  const bool save = state.range(0) != 0;
  GameFixture game;
  game.Start();
  const std::string path = PhotoPath().toStdString();
  double rise = 0, kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long before = Resident("VmRSS:");
    ResetPeak();
    state.ResumeTiming();
    if (!PuzzleTestAccess::LoadPuzzlePicture(game.main, path, save)) state.SkipWithError("failed");
    state.PauseTiming();
    rise = std::max(rise, double(Resident("VmHWM:") - before));
    kept = std::max(kept, double(Resident("VmRSS:") - before));
    state.ResumeTiming();
  }
  // Against the decoded picture's own 8000 x 6000 x 4 bytes: the peak rise over the start,
  // and what is still held once the load has returned.
  const double picture = 8000.0 * 6000 * 4;
  state.counters["peak_over_picture"] = rise * 1024 / picture;
  state.counters["kept_over_picture"] = kept * 1024 / picture;
  state.SetLabel(save ? "with the save" : "without the save");
}
BENCHMARK(LoadPuzzlePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes as the saved bitmap, to the same folder, the same safe way.
void RawWrite(benchmark::State& state) {
  const QByteArray bytes(54 + 8000 * 6000 * 3, 'x');
  const QString path = QDir(Folder()).filePath("raw.bin");
  for (auto _ : state) {
    QSaveFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.commit();
  }
}
BENCHMARK(RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {
void RuntimeLoadPicture(benchmark::State& state) {
  const std::string path = PhotoPath().toStdString();
  for (auto _ : state) {
    rt::Picture p = rt::LoadPicture(path);
    benchmark::DoNotOptimize(&p);
  }
}
BENCHMARK(RuntimeLoadPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

namespace {
void CutOnly(benchmark::State& state) {
  GameFixture game;
  game.Start();
  const rt::Picture p = rt::LoadPicture(PhotoPath().toStdString());
  for (auto _ : state) Cut(game, p);
}
BENCHMARK(CutOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

namespace {
// The goals are ratios, and this machine's speed drifts from minute to minute: each iteration
// times the limit and the game's work back to back, and the ratio is of their sums.
void Ratios(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  GameFixture game;
  game.Start();
  const std::string path = PhotoPath().toStdString();
  const QByteArray data = FileBytes(PhotoPath());
  const QByteArray bytes(54 + 8000 * 6000 * 3, 'x');
  const QString raw = QDir(Folder()).filePath("raw.bin");
  double decode = 0, load = 0, save = 0, write = 0;
  auto seconds = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  const std::string kept = QDir(Folder()).filePath("kept.bmp").toStdString();
  double startUp = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Decode(data);
    const auto t1 = Clock::now();
    // Through the dialog: the whole decode and the cut, then the save on its own.
    const rt::Picture picture = rt::LoadPicture(path);
    Cut(game, picture);
    const auto t2 = Clock::now();
    rt::SavePicture(picture, kept);
    const auto t3 = Clock::now();
    QSaveFile f(raw);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.commit();
    const auto t4 = Clock::now();
    PuzzleTestAccess::LoadPuzzlePicture(game.main, path, false);
    const auto t5 = Clock::now();
    decode += seconds(t0, t1);
    load += seconds(t1, t2);
    save += seconds(t2, t3);
    write += seconds(t3, t4);
    startUp += seconds(t4, t5);
    state.SetIterationTime(seconds(t0, t5));
  }
  state.counters["load_over_decode"] = load / decode;
  state.counters["save_over_write"] = save / write;
  state.counters["startup_load_over_decode"] = startUp / decode;
}
BENCHMARK(Ratios)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
}  // namespace

namespace {
// Qt's own reader on the same photo: the reason JPEG goes straight to libjpeg-turbo.
void QtReader(benchmark::State& state) {
  for (auto _ : state) {
    QImage image(PhotoPath());
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(QtReader)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
