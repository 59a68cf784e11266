#!/usr/bin/env bash
# Takes the screenshot the AppStream metainfo shows: the real program in Xvfb, a game dealt
# with the default picture. Writes assets/screenshot.png, and nothing when any step fails.
# Usage: scripts/screenshot.sh [build folder, build-release/ by default]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/x.sh
build=${1:-build-release}
[ -x "$build/tavro-puzzle" ] ||
  x_fail "no program in $build/: build it with scripts/play.sh or cmake --workflow --preset release, or name another build folder"
x_need import imagemagick
x_temp work
# The program alone with the shipped pictures, so a picture kept while playing stays out.
cp "$build/tavro-puzzle" "$work/"
cp assets/Dove.jpg assets/about-art.gif assets/about-emblem.bmp assets/tavro-puzzle-*.png "$work/"
x_start -screen 0 640x480x24
mkdir -m 700 "$work/run"
QT_QPA_PLATFORM=xcb XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run "$work/tavro-puzzle" &
id=$(x_window "Tavro Puzzle") || x_fail "the main window never appeared on $DISPLAY"
sleep 3  # the splash closes by itself after two seconds
xdotool key --window "$id" Return  # Start New Game, the default button
sleep 1
import -display "$DISPLAY" -window "$id" "$work/screenshot.png"
x_at_exit "rm -f assets/screenshot.png.new"
cp "$work/screenshot.png" assets/screenshot.png.new  # renamed whole, never left half written
mv -f assets/screenshot.png.new assets/screenshot.png
identify assets/screenshot.png
