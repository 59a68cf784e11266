#!/usr/bin/env bash
# The open-file dialog under a tight address-space limit, where no new thread can be created:
# Qt's painting hands parts of its work to a thread pool and waits for them, so a part given
# to a thread that never started froze the game. Each run opens the dialog, walks its list and
# scroll bar, closes it and exits; a run that does not end in time is a freeze.
set -uo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
program=$1
assets=$2
runs=${3:-6}
x_temp work
x_start
cp "$program" "$work/tavro-puzzle"
cp "$(dirname "$program")/tavro-puzzle-decoder" "$work/"  # it decodes every picture
cp "$assets/Dove.jpg" "$work/"  # the picture it ships with, as installed
home=$work/home
mkdir -p "$home/Pictures" "$home/run"
chmod 700 "$home/run"
# Enough names for a scroll bar.
for i in $(seq 40); do convert -size 60x40 "xc:#$(printf '%02x' $((i * 6)))8040" "$home/Pictures/p$i.jpg"; done

cap=$((400 * 1024))  # kB: the game starts, and a new thread fails most times
failed=0
for run in $(seq "$runs"); do
  rm -rf "$home/.config"  # the dialog as it first opens, not as the last run left it
  (ulimit -v "$cap" && exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HOME="$home" \
    XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORMTHEME=none \
    "$work/tavro-puzzle") >"$work/run$run.log" 2>&1 &
  game=$!
  main=$(x_window "Tavro Puzzle")
  if [ -z "$main" ]; then
    echo "capped_dialog_test: run $run, $((cap / 1024)) MB: the main window never appeared"
    failed=1
  else
    # The main window shows once the splash has closed by itself; drawn, it takes keys.
    x_gone "About Tavro Puzzle" && x_drawn "$main"
    xdotool windowfocus --sync "$main" key alt+l
    dialog=$(x_window "Load Picture")
    # The keys walk the list and scroll it; Escape once the dialog has drawn what they did,
    # or has stopped drawing, frozen, which the end of the run then shows.
    if [ -n "$dialog" ]; then
      x_drawn "$dialog"
      xdotool windowfocus --sync "$dialog" key Tab Down Down End Home Page_Down
      x_drawn "$dialog"
      xdotool key Escape
      x_gone "$dialog"
    fi
    xdotool windowfocus --sync "$main" key alt+x 2>/dev/null
  fi
  x_until $x_patience eval '! kill -0 "$game" 2>/dev/null'
  if kill -0 "$game" 2>/dev/null; then
    echo "capped_dialog_test: run $run, $((cap / 1024)) MB: the game froze"
    kill -9 "$game"
    failed=1
  fi
  wait "$game" 2>/dev/null
  game=""
done
[ $failed -eq 0 ] && echo "capped_dialog_test: $runs runs, none froze"
exit $failed
