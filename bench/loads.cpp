// The cut, and the decoder process against the in-process decode.
#include "bench/loads.h"

#include <cmath>
#include <vector>

#include "bench/baseline.h"
#include "runtime/internal/decode.h"
#include "runtime/internal/detail.h"
#include "tests/support/pictures.h"

// Paints a picture's sixteen pieces into the game's preview cells, and times that cut after a
// decode in this process and after a load through rt::LoadPicture, so both sums carry the same
// painting work.
void Cut(GameFixture& game, const rt::Picture& p) {
  const double W = std::nearbyint(p.Width() / 1.75), H = std::nearbyint(p.Height() / 1.75);
  // Column k % 4, row k / 4: k = 6 takes column 2 of row 1. Only the offsets are rounded; the
  // piece sizes stay fractional.
  for (int k = 0; k < 16; ++k)
    game.main.picImageShow(k).PaintPicture(p, 0, 0, CellTwips, CellTwips,
                                           (k % 4) * std::nearbyint(W / 4),
                                           (k / 4) * std::nearbyint(H / 4), W / 4, H / 4);
}

void DecoderAgainstInProcess(benchmark::State& state, const QString& file) {
  GameFixture game;
  game.Start();
  const std::string path = file.toStdString();
  double inProcess = 0, decoder = 0;
  for (auto _ : state) {
    const std::vector<double> s = InTurn({
        [&] {
          QSize full;
          QImage image =
              rt::detail::DecodePicture(Bytes(file), QSize(), rt::MaxPicturePixels, full);
          Cut(game, rt::detail::PictureAccess::Make(std::move(image), QSizeF(full)));
        },
        [&] { Cut(game, rt::LoadPicture(path)); },
    });
    inProcess += s[0], decoder += s[1];
    // Counts only the two timed steps, so the benchmark must be registered with UseManualTime.
    state.SetIterationTime(s[0] + s[1]);
  }
  const double n = double(state.iterations());
  state.counters["in_process_ms"] = 1000 * inProcess / n;
  state.counters["decoder_ms"] = 1000 * decoder / n;
  // A ratio of sums, so slow iterations weigh more: 150 and 300 over 100 and 300 give 1.125, not
  // the mean ratio 1.25.
  state.counters["decoder_over_in_process"] = decoder / inProcess;
}
