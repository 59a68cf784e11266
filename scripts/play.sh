#!/usr/bin/env bash
# Installs what the game needs and is missing, builds it for playing (a Release build of its
# own in build-release/, without the tests, through the preset "release"), and starts it.
# The build's output is shown only when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
echo "play: building the game in build-release/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) cmake --workflow --preset release >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "play: the build failed; its output is above"
  exit 1
fi
rm -f "$log"
trap - EXIT
echo "play: starting build-release/tavro-puzzle"
exec build-release/tavro-puzzle
