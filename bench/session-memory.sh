#!/usr/bin/env bash
# Resident memory of the real program over a session of picture loads through the open-file
# dialog: its own Xvfb, keys through xdotool, VmRSS read after each load.
# Usage: bench/session-memory.sh [build folder] [loads]
set -euo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
build=${1:-build}
loads=${2:-40}
# Photo-like pictures of assorted sizes: a gradient with grain.
x_temp pictures
sizes=(4000x3000 640x480 2592x1944 1600x1200 1200x1600 3000x2000 800x800 2048x1536)
for s in "${sizes[@]}"; do
  convert -size "$s" gradient:navy-orange -attenuate 0.3 +noise Gaussian -quality 90 \
    "$pictures/$s.jpg"
done
x_start
x_start_game "$build"
x_gone "About Tavro Puzzle" || x_fail "the splash stayed"
x_drawn "$x_main" || x_fail "the main window was never drawn"
rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$x_game/status"; }
echo "started: $(rss) MB"
for ((i = 1; i <= loads; i++)); do
  before=$(stat -c %Y.%s "$x_game_folder/Dove.jpg")
  xdotool windowfocus --sync "$x_main" key alt+l
  dialog=$(x_window "Load Picture") || x_fail "load $i: no window titled Load Picture"
  xdotool windowfocus --sync "$dialog" type --delay 5 "$pictures/${sizes[$(((i - 1) % 8))]}.jpg"
  xdotool key Return
  # Loaded once the picture has been kept anew and the window drawn with it.
  x_until 60 eval '[ "$(stat -c %Y.%s "$x_game_folder/Dove.jpg")" != "$before" ]' ||
    x_fail "load $i: the picture was never kept"
  x_gone "$dialog" || x_fail "load $i: the dialog stayed"
  x_drawn "$x_main" || x_fail "load $i: the window was never drawn after the load"
  [ $i -eq 1 ] && first=$(rss)
  [ $((i % 10)) -eq 0 ] && echo "after $i loads: $(rss) MB"
done
echo "first load: $first MB, after $loads: $(rss) MB"
