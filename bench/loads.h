// What the picture benchmarks share: the cut as the main window makes it, and a load through
// the decoder process against the same decode in the benchmark's own process.
#pragma once

#include <benchmark/benchmark.h>

#include <QString>

#include "runtime/picture.h"
#include "tests/support/harness.h"

// The sixteen pieces of a cut, as the main window paints them.
void Cut(GameFixture& game, const rt::Picture& p);

// The file loaded and cut through the decoder process, and decoded and cut in this process as
// the game loaded every picture before, back to back in every iteration.
void DecoderAgainstInProcess(benchmark::State& state, const QString& file);
