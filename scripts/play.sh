#!/usr/bin/env bash
# Installs what the game needs and is missing, builds it for playing (a Release build of its
# own in build-release/, without the tests), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTAVRO_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target tavro-puzzle
exec build-release/tavro-puzzle
