#!/usr/bin/env bash
# Takes the screenshot the AppStream metainfo shows: the real program in Xvfb, a game dealt
# with the default picture. Writes assets/screenshot.png, and nothing when any step fails.
# Usage: scripts/screenshot.sh [build folder, build-release/ by default]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/x.sh
x_need import imagemagick
x_start -screen 0 640x480x24
x_start_game "${1:-build-release}"
# The main window shows once the splash has closed by itself.
x_gone "About Tavro Puzzle" || x_fail "the splash stayed"
x_drawn "$x_main" || x_fail "the main window was never drawn"
height() { xwininfo -id "$x_main" | awk '/Height:/ {print $2}'; }
stopped=$(height)
xdotool key --window "$x_main" Return  # Start New Game, the default button
# A game under way: the window grows to show the counter and the clock.
x_until $x_patience eval '[ "$(height)" -gt "$stopped" ]' || x_fail "the game did not start"
x_drawn "$x_main" || x_fail "the running game was never drawn"
import -window "$x_main" "$x_game_folder/screenshot.png"
x_at_exit "rm -f assets/screenshot.png.new"
cp "$x_game_folder/screenshot.png" assets/screenshot.png.new  # renamed whole, never left half written
mv -f assets/screenshot.png.new assets/screenshot.png
identify assets/screenshot.png
