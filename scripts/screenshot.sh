#!/usr/bin/env bash
# Takes the screenshot the AppStream metainfo shows: the real program in Xvfb, a game dealt
# with the default picture. Writes assets/screenshot.png. Usage: scripts/screenshot.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
display=${SCREENSHOT_DISPLAY:-:47}
work=$(mktemp -d)
cleanup() {
  [ -n "${game:-}" ] && kill "$game" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The program alone with the shipped pictures, so a picture kept while playing stays out.
cp "$build/tavro-puzzle" "$work/"
cp assets/Dove.jpg assets/about-art.gif assets/about-emblem.bmp assets/tavro-puzzle-*.png "$work/"
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
mkdir -m 700 "$work/run"
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run "$work/tavro-puzzle" &
game=$!
id=""
for _ in $(seq 100); do
  id=$(DISPLAY=$display xdotool search --onlyvisible --name '^Tavro Puzzle$' 2>/dev/null | head -n1) || true
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "screenshot: the main window never appeared"; exit 1; }
sleep 3  # the splash closes by itself after two seconds
DISPLAY=$display xdotool key --window "$id" Return  # Start New Game, the default button
sleep 1
DISPLAY=$display import -window "$id" assets/screenshot.png
identify assets/screenshot.png
