#!/usr/bin/env bash
# The cost of a running game that waits for the player: the clock ticks twice a second.
# Starts the real program in its own Xvfb, starts a game, and reads the CPU time the process
# uses over a minute. Usage: bench/idle.sh [build folder] [seconds]
set -euo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
build=${1:-build}
seconds=${2:-60}
x_start
x_start_game "$build"
x_gone "About Tavro Puzzle" || x_fail "the splash stayed"
x_drawn "$x_main" || x_fail "the main window was never drawn"
eval "$(xdotool getwindowgeometry --shell "$x_main")"
stopped=$HEIGHT
# Start New Game: the first button of the bottom panel, 32 pixels above the window's bottom.
xdotool mousemove $((X + 53)) $((Y + HEIGHT - 32)) click 1
# A game under way: the window grows to show the counter and the clock.
height() { xwininfo -id "$x_main" | awk '/Height:/ {print $2}'; }
x_until $x_patience eval '[ "$(height)" -gt "$stopped" ]' || x_fail "the game did not start"
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$x_game/stat"; }
before=$(cpu)
sleep "$seconds"  # the time measured over
after=$(cpu)
awk -v used=$((after - before)) -v hz="$ticks" -v s="$seconds" \
  'BEGIN { printf "idle game: %.2f s of CPU in %d s, %.3f %% of one core\n", used / hz, s, 100 * used / hz / s }'
