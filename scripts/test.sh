#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite as built for players, a
# one-minute fuzz run, and the suite again under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer. The window tests start their own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
jobs=$(nproc)
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-san -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRO_SANITIZE=ON -DTAVRO_BENCH=OFF >/dev/null
cmake --build build-san -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

corpus=$(mktemp -d)
tests/fuzz/make-corpus.sh "$corpus"
echo "Fuzzing the picture loader for a minute..."
if ! QT_QPA_PLATFORM=offscreen build-san/picture_fuzz -max_total_time=60 -timeout=10 \
    -artifact_prefix=build-san/ "$corpus" >build-san/fuzz.log 2>&1; then
  tail -n 60 build-san/fuzz.log
  echo "The fuzzer found a failure: see build-san/crash-* and build-san/fuzz.log"
  exit 1
fi
grep -E '^Done ' build-san/fuzz.log || true
rm -rf "$corpus"

echo "The suite under the sanitizers:"
ctest --test-dir build-san --output-on-failure -j"$jobs"
echo "The suite as built for players:"
ctest --test-dir build --output-on-failure -j"$jobs"
