// Loading and cutting a large photo, against the limits set by the decoder and the disk.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <QElapsedTimer>
#include <QThread>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "bench/loads.h"
#include "bench/memory.h"
#include "runtime/basic.h"
#include "runtime/picture.h"
#include "runtime/testing/qt_testing.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

namespace {

// A photo-like picture that compresses like a real one.
QString PhotoPath() {
  static const QString path = [] {
    const QString p = QDir(BenchFolder()).filePath("photo-8000x6000.jpg");
    if (!QFile::exists(p)) PhotoLike({8000, 6000}).save(p, "JPEG", 90);
    return p;
  }();
  return path;
}

void Decode(const QByteArray& data);

void DecodeLibjpegTurbo(benchmark::State& state) {
  const QByteArray data = Bytes(PhotoPath());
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
  const QByteArray bytes(KeptBitmapSize(8000, 6000), 'x');
  const QString path = QDir(BenchFolder()).filePath("raw.bin");
  for (auto _ : state) ::RawWrite(bytes, path);
}
BENCHMARK(RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void RuntimeLoadPicture(benchmark::State& state) {
  const std::string path = PhotoPath().toStdString();
  for (auto _ : state) {
    rt::Picture p = rt::LoadPicture(path);
    benchmark::DoNotOptimize(&p);
  }
}
BENCHMARK(RuntimeLoadPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void CutOnly(benchmark::State& state) {
  GameFixture game;
  game.Start();
  const rt::Picture p = rt::LoadPicture(PhotoPath().toStdString());
  for (auto _ : state) Cut(game, p);
}
BENCHMARK(CutOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration times the limit and the game's work back to back, and the ratio is of their
// sums.
void Ratios(benchmark::State& state) {
  GameFixture game;
  game.Start();
  const std::string path = PhotoPath().toStdString();
  const QByteArray data = Bytes(PhotoPath());
  const QByteArray bytes(KeptBitmapSize(8000, 6000), 'x');
  const QString raw = QDir(BenchFolder()).filePath("raw.bin");
  double decode = 0, load = 0, save = 0, write = 0;
  const std::string kept = QDir(BenchFolder()).filePath("kept.bmp").toStdString();
  double startUp = 0;
  for (auto _ : state) {
    rt::Picture picture;
    const std::vector<double> s = InTurn({
        [&] { Decode(data); },
        // Through the dialog: the whole decode and the cut, then the save on its own.
        [&] {
          picture = rt::LoadPicture(path);
          Cut(game, picture);
        },
        [&] { rt::SavePicture(picture, kept); },
        [&] { ::RawWrite(bytes, raw); },
        [&] { PuzzleTestAccess::LoadPuzzlePicture(game.main, path, false); },
    });
    decode += s[0], load += s[1], save += s[2], write += s[3], startUp += s[4];
    state.SetIterationTime(s[0] + s[1] + s[2] + s[3] + s[4]);
  }
  state.counters["load_over_decode"] = load / decode;
  state.counters["save_over_write"] = save / write;
  state.counters["startup_load_over_decode"] = startUp / decode;
}
BENCHMARK(Ratios)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// A phone camera's 12 megapixels as a JPEG, made once.
QString PhonePhotoPath() {
  static const QString path = [] {
    const QString p = QDir(BenchFolder()).filePath("photo-4032x3024.jpg");
    if (!QFile::exists(p)) PhotoLike({4032, 3024}).save(p, "JPEG", 90);
    return p;
  }();
  return path;
}

void JpegDecoderAgainstInProcess(benchmark::State& state) {
  DecoderAgainstInProcess(state, state.range(0) == 12 ? PhonePhotoPath() : PhotoPath());
  state.SetLabel(state.range(0) == 12 ? "12 MP JPEG" : "48 MP JPEG");
}
BENCHMARK(JpegDecoderAgainstInProcess)
    ->Arg(12)
    ->Arg(48)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// The kept bitmap at start-up, read in the game's process as it is cut, against the same rows
// through the decoder: a copy whose header says its rows run top-down, which is not the kept
// layout, so the decoder reads it with Qt's bitmap reader.
void KeptBitmapInProcessAgainstDecoder(benchmark::State& state) {
  const int mp = int(state.range(0));
  const QSize size = mp == 48 ? QSize(8000, 6000) : QSize(4000, 3000);
  const QString kept = QDir(BenchFolder()).filePath(QStringLiteral("kept-%1mp.bmp").arg(mp));
  const QString other = QDir(BenchFolder()).filePath(QStringLiteral("topdown-%1mp.bmp").arg(mp));
  if (!QFile::exists(kept) || !QFile::exists(other)) {
    const QString bmp = QDir(BenchFolder()).filePath("photo.bmp");
    PhotoLike(size).save(bmp, "BMP");
    rt::SavePicture(rt::LoadPicture(bmp.toStdString()), kept.toStdString());
    QFile::remove(bmp);
    QByteArray bytes = Bytes(kept);
    const qint32 height = -size.height();
    bytes.replace(22, 4, QByteArray(reinterpret_cast<const char*>(&height), 4));
    WriteBytes(other, bytes);
  }
  GameFixture game;
  game.Start();
  double inProcess = 0, decoder = 0;
  for (auto _ : state) {
    const std::vector<double> s = InTurn({
        [&] { PuzzleTestAccess::LoadPuzzlePicture(game.main, kept.toStdString(), false); },
        [&] { PuzzleTestAccess::LoadPuzzlePicture(game.main, other.toStdString(), false); },
    });
    inProcess += s[0], decoder += s[1];
    state.SetIterationTime(s[0] + s[1]);
  }
  const double n = double(state.iterations());
  state.counters["in_process_ms"] = 1000 * inProcess / n;
  state.counters["decoder_ms"] = 1000 * decoder / n;
  state.counters["decoder_over_in_process"] = decoder / inProcess;
}
BENCHMARK(KeptBitmapInProcessAgainstDecoder)
    ->Arg(12)
    ->Arg(48)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// What a load through the decoder costs whatever the picture: a 64 x 64 PNG.
void SmallPictureDecoderAgainstInProcess(benchmark::State& state) {
  const QString small = QDir(BenchFolder()).filePath("small.png");
  if (!QFile::exists(small)) PhotoLike({64, 64}).save(small, "PNG");
  DecoderAgainstInProcess(state, small);
}
BENCHMARK(SmallPictureDecoderAgainstInProcess)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// ---- The player's waits against the decoder's own time ----

// djpeg's whole run, start to exit, writing its pixels to nowhere: the decoder's own time.
double Djpeg(const std::vector<std::string>& options, const QString& file) {
  std::vector<std::string> words{"djpeg"};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), {"-outfile", "/dev/null", file.toStdString()});
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

// The moment the preview cells were last painted.
class CellPaints : public QObject {
 public:
  explicit CellPaints(frmPicturePuzzle& f) {
    for (int k = 0; k < 16; ++k) rt::testing::WidgetOf(f.picImageShow(k))->installEventFilter(this);
  }
  void Reset() { painted_ = 0, clock_.start(); }
  bool Painted() const { return painted_ > 0; }
  double Seconds() const { return last_ / 1e9; }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++painted_, last_ = double(clock_.nsecsElapsed());
    return false;
  }

 private:
  QElapsedTimer clock_;
  int painted_ = 0;
  double last_ = 0;
};

// From the load's start to the cells' last paint, the load's own or the event loop's once it
// is back: a window that draws the cells only when the load returns counts all of the load.
double LoadToCellsPainted(GameFixture& game, CellPaints& paints, const std::string& path,
                          bool save) {
  paints.Reset();
  if (!PuzzleTestAccess::LoadPuzzlePicture(game.main, path, save)) return -1;
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  return paints.Painted() ? paints.Seconds() : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The ratio of each round, game over limit: its median and its spread, lowest and highest.
void ReportRatios(benchmark::State& state, const char* name, const std::vector<double>& game,
                  const std::vector<double>& limit) {
  std::vector<double> ratios;
  for (size_t i = 0; i < game.size(); ++i) ratios.push_back(game[i] / limit[i]);
  state.counters["game_ms"] = 1000 * Median(game);
  state.counters["limit_ms"] = 1000 * Median(limit);
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  std::string each;
  for (double r : ratios) each += QString::number(r, 'f', 3).toStdString() + " ";
  std::fprintf(stderr, "%s ratios: %s\n", name, each.c_str());
}

// A load as the dialog or the start-up makes it, in turn with djpeg on the same file: the
// decoder readied as the dialog readies it while the player picks the file, or as the
// start-up readies it while the splash shows.
void AgainstDjpeg(benchmark::State& state, const char* name, const QString& file, bool save,
                  const std::vector<std::string>& options) {
  GameFixture game;
  game.Start();
  CellPaints paints(game.main);
  const std::string path = file.toStdString();
  LoadToCellsPainted(game, paints, path, save);  // the file in the page cache
  std::vector<double> loads, djpeg;
  for (auto _ : state) {
    const double limit = Djpeg(options, file);
    rt::PrepareLoadPicture();
    QThread::msleep(150);  // the player picking the file: the decoder links meanwhile
    const double load = LoadToCellsPainted(game, paints, path, save);
    if (limit < 0 || load < 0) state.SkipWithError("a load or djpeg failed");
    loads.push_back(load), djpeg.push_back(limit);
    state.SetIterationTime(load + limit);
  }
  ReportRatios(state, name, loads, djpeg);
}

// Load Picture: Enter to the cells painted, against djpeg decoding the whole picture.
void DialogLoadAgainstDjpeg(benchmark::State& state) {
  const bool phone = state.range(0) == 12;
  const char* label = phone ? "12 MP JPEG" : "48 MP JPEG";
  AgainstDjpeg(state, label, phone ? PhonePhotoPath() : PhotoPath(), true, {});
  state.SetLabel(label);
}
BENCHMARK(DialogLoadAgainstDjpeg)
    ->Arg(12)
    ->Arg(48)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// A 12 MP JPEG as the start-up picture, against djpeg at the scale the cells' rule allows: a
// quarter, as an eighth leaves fewer than two decoded pixels to a cell pixel.
void StartUpJpegAgainstDjpegScaled(benchmark::State& state) {
  AgainstDjpeg(state, "start-up 12 MP JPEG", PhonePhotoPath(), false, {"-scale", "1/4"});
  state.SetLabel("12 MP JPEG, djpeg -scale 1/4");
}
BENCHMARK(StartUpJpegAgainstDjpegScaled)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// Qt's own reader on the same photo: the reason JPEG goes straight to libjpeg-turbo.
void QtReader(benchmark::State& state) {
  for (auto _ : state) {
    QImage image(PhotoPath());
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(QtReader)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
