#!/usr/bin/env bash
# Resident memory of the real program over a session of picture loads through the open-file
# dialog: its own Xvfb, keys through xdotool, VmRSS read after each load.
# Usage: bench/session-memory.sh [build folder] [loads]
set -euo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
build=${1:-build}
loads=${2:-40}
x_temp folder
x_start
export HOME=$folder/home XDG_CONFIG_HOME=$folder/home/.config XDG_CACHE_HOME=$folder/home/.cache \
  XDG_DATA_HOME=$folder/home/.local/share
mkdir -p "$HOME/pictures"
# Photo-like pictures of assorted sizes: a gradient with grain.
sizes=(4000x3000 640x480 2592x1944 1600x1200 1200x1600 3000x2000 800x800 2048x1536)
for s in "${sizes[@]}"; do
  convert -size "$s" gradient:navy-orange -attenuate 0.3 +noise Gaussian -quality 90 \
    "$HOME/pictures/$s.jpg"
done
cp "$build/tavro-puzzle" "$build/Dove.jpg" "$folder/"
env -u QT_QPA_PLATFORMTHEME -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$folder/tavro-puzzle" \
  >/dev/null 2>&1 &
app=$!
main=$(x_window "Tavro Puzzle" 15) || x_fail "the main window never appeared"
sleep 1
rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$app/status"; }
echo "started: $(rss) MB"
for ((i = 1; i <= loads; i++)); do
  before=$(stat -c %Y.%s "$folder/Dove.jpg")
  xdotool windowfocus --sync "$main" key alt+l
  dialog=$(x_window "Load Picture") || x_fail "load $i: no window titled Load Picture"
  xdotool windowfocus --sync "$dialog" type --delay 5 "$HOME/pictures/${sizes[$(((i - 1) % 8))]}.jpg"
  xdotool key Return
  for _ in $(seq 200); do
    [ "$(stat -c %Y.%s "$folder/Dove.jpg")" != "$before" ] &&
      ! xdotool search --onlyvisible --name '^Load Picture$' >/dev/null && break
    sleep 0.1
  done
  sleep 0.5
  [ $i -eq 1 ] && first=$(rss)
  [ $((i % 10)) -eq 0 ] && echo "after $i loads: $(rss) MB"
done
echo "first load: $first MB, after $loads: $(rss) MB"
