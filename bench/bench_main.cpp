// The benchmarks run with a real QApplication on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "runtime/app.h"
#include "tests/support/harness.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  UsePrivateHome();
  rt::Application app(argc, argv);
  QuietOffscreenWarnings();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
