#!/usr/bin/env bash
# The cost of a running game that waits for the player: the clock ticks twice a second.
# Starts the real program in its own Xvfb, starts a game, and reads the CPU time the process
# uses over a minute. Usage: bench/idle.sh [build folder] [seconds]
set -euo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
build=${1:-build}
seconds=${2:-60}
x_temp folder
x_start
# The player's own settings and caches stay out of it.
export HOME=$folder/home XDG_CONFIG_HOME=$folder/home/.config XDG_CACHE_HOME=$folder/home/.cache \
  XDG_DATA_HOME=$folder/home/.local/share
mkdir -p "$HOME"
cp "$build/tavro-puzzle" "$build/Dove.jpg" "$folder/"
"$folder/tavro-puzzle" >/dev/null 2>&1 &
app=$!
id=$(x_window "Tavro Puzzle" 15) || x_fail "the main window never appeared"
eval "$(xdotool getwindowgeometry --shell "$id")"
# Start New Game: the first button of the bottom panel, 32 pixels above the window's bottom.
xdotool mousemove $((X + 53)) $((Y + HEIGHT - 32)) click 1
sleep 2
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$app/stat"; }
before=$(cpu)
sleep "$seconds"
after=$(cpu)
awk -v used=$((after - before)) -v hz="$ticks" -v s="$seconds" \
  'BEGIN { printf "idle game: %.2f s of CPU in %d s, %.3f %% of one core\n", used / hz, s, 100 * used / hz / s }'
