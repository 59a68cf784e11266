#!/usr/bin/env bash
# Installs what is missing, checks the format, builds, and runs every test: the suite as built
# for players, a one-minute fuzz run, the suite again under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, and the picture tests and fuzz regressions
# under Valgrind's memcheck, which sees what AddressSanitizer does not: pixels read from memory
# nothing wrote; then the Debian package through lintian. The suite leaves the build folders as
# it found them. The window tests start their own Xvfb. It builds through the presets
# "ci" and "sanitizers" in folders of its own (build-test/, build-san/), and a compiler warning
# fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
scripts/format.sh --check
jobs=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$scratch/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
cmake --workflow --preset ci
cmake --workflow --preset sanitizers

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

corpus=$scratch/corpus
mkdir "$corpus"
tests/fuzz/make-corpus.sh "$corpus"
echo "Fuzzing the picture loader, through the decoder process, for a minute and a half..."
# Each input starts a decoder, a few dozen a second under the sanitizers: the whole fixtures
# and the hostile files are the seeds, and the fuzzer makes the cut and flipped ones itself.
seeds=$scratch/seeds
mkdir "$seeds"
cp tests/data/cells* tests/data/hostile/* tests/fuzz/regressions/* "$seeds/"
# With the game's own picture-size limit a single input may decode to a gigabyte and be kept
# and loaded again: room for that in time and memory.
if ! QT_QPA_PLATFORM=offscreen build-san/picture_fuzz -max_total_time=90 -timeout=120 \
    -rss_limit_mb=8192 -artifact_prefix=build-san/ "$seeds" >build-san/fuzz.log 2>&1; then
  tail -n 60 build-san/fuzz.log
  echo "The fuzzer found a failure: see build-san/crash-* and build-san/fuzz.log"
  exit 1
fi
grep -E '^Done ' build-san/fuzz.log || true
if ! build-san/complete_fuzz -max_total_time=30 -artifact_prefix=build-san/ "$corpus" \
    >build-san/complete-fuzz.log 2>&1; then
  tail -n 60 build-san/complete-fuzz.log
  echo "The fuzzer found a failure in the picture checks: see build-san/crash-*"
  exit 1
fi
# The game's reading of the decoder's answers, from nothing: a message and its strips.
mkdir "$scratch/answers"
if ! build-san/protocol_fuzz -max_total_time=15 -artifact_prefix=build-san/ "$scratch/answers" \
    >build-san/protocol-fuzz.log 2>&1; then
  tail -n 60 build-san/protocol-fuzz.log
  echo "The fuzzer found a failure in the reading of the decoder's answers: see build-san/crash-*"
  exit 1
fi

# Every file of a build folder with its checksum, but ctest's own records: the tests work on
# copies, and a test that changed the build's program or pictures would change what the next
# run, or a player of the build folder, starts with.
snapshot() { (cd "$1" && find . -path ./Testing -prune -o -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum); }
unchanged() {
  diff "$scratch/$1.before" <(snapshot "$1") >"$scratch/$1.diff" ||
    { cat "$scratch/$1.diff"; echo "The suite changed files in $1/ (< before, > after)"; exit 1; }
}
snapshot build-san >"$scratch/build-san.before"
snapshot build-test >"$scratch/build-test.before"
echo "The suite under the sanitizers:"
ctest --preset sanitizers -j"$jobs"
unchanged build-san
echo "The suite as built for players:"
ctest --preset ci -j"$jobs"
unchanged build-test

echo "The picture tests and the fuzz regressions under Valgrind's memcheck:"
# Qt's regular expressions run compiled code that memcheck cannot follow; interpreted, they
# are checked like the rest. The gigabyte picture at the size limit is far too slow here;
# the other two runs of the suite load it.
start=$SECONDS
memcheck=(valgrind --tool=memcheck --error-exitcode=1 --leak-check=no --track-origins=yes --quiet)
# memcheck runs a program on one core: the tests are shared out among several runs.
shards=$((jobs < 8 ? jobs : 8))
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i QT_QPA_PLATFORM=offscreen QT_ENABLE_REGEXP_JIT=0 \
    "${memcheck[@]}" build-test/picture_test --gtest_filter='-*SizeLimit*' \
    >"$scratch/memcheck-$i.log" 2>&1 &
  pids+=($!)
done
QT_QPA_PLATFORM=offscreen QT_ENABLE_REGEXP_JIT=0 "${memcheck[@]}" build-test/picture_fuzz_replay \
  tests/fuzz/regressions/* tests/data/hostile/*
"${memcheck[@]}" build-test/complete_fuzz_replay tests/fuzz/regressions/* tests/data/hostile/*
# The kept picture cut short as it is read, and saves killed without unnamed files.
LD_PRELOAD=$PWD/build-test/tests/libfile_faults.so QT_QPA_PLATFORM=offscreen QT_ENABLE_REGEXP_JIT=0 \
  "${memcheck[@]}" build-test/kept_test
memcheck_failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    cat "$scratch/memcheck-$i.log"
    memcheck_failed=1
  fi
done
[ $memcheck_failed -eq 0 ] || { echo "memcheck found a fault in the picture tests"; exit 1; }
grep -h -E '^\[  PASSED  \]' "$scratch"/memcheck-*.log
echo "Valgrind: $((SECONDS - start)) s"
unchanged build-test

echo "The Debian package, through lintian:"
scripts/package.sh
