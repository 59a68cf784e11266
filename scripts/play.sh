#!/usr/bin/env bash
# Installs what the game needs and is missing, builds it for playing (a Release build of its
# own in build-release/, without the tests, through the preset "release"), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) cmake --workflow --preset release >/dev/null
exec build-release/tavro-puzzle
