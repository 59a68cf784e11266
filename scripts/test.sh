#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite as built for players, a
# one-minute fuzz run, the suite again under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer, and the picture tests and fuzz regressions under Valgrind's memcheck,
# which sees what AddressSanitizer does not: pixels read from memory nothing wrote. The
# window tests start their own Xvfb.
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
# With the game's own picture-size limit a single input may decode to a gigabyte and be kept
# and loaded again: room for that in time and memory.
if ! QT_QPA_PLATFORM=offscreen build-san/picture_fuzz -max_total_time=60 -timeout=120 \
    -rss_limit_mb=8192 -artifact_prefix=build-san/ "$corpus" >build-san/fuzz.log 2>&1; then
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

echo "The picture tests and the fuzz regressions under Valgrind's memcheck:"
# Qt's regular expressions run compiled code that memcheck cannot follow; interpreted, they
# are checked like the rest. The gigabyte picture at the size limit is far too slow here;
# the other two runs of the suite load it.
start=$SECONDS
memcheck=(valgrind --tool=memcheck --error-exitcode=1 --leak-check=no --track-origins=yes --quiet)
QT_QPA_PLATFORM=offscreen QT_ENABLE_REGEXP_JIT=0 "${memcheck[@]}" build/picture_test \
  --gtest_filter='-*SizeLimit*'
QT_QPA_PLATFORM=offscreen QT_ENABLE_REGEXP_JIT=0 "${memcheck[@]}" build/picture_fuzz_replay \
  tests/fuzz/regressions/*
echo "Valgrind: $((SECONDS - start)) s"
