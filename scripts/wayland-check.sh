#!/usr/bin/env bash
# Runs the game under a real Wayland compositor (weston, headless, with XWayland) and checks
# which platform it picks: XWayland when QT_QPA_PLATFORM is unset and an X server is there,
# native Wayland without one or when the player asks for it.
# Usage: scripts/wayland-check.sh [build folder, build-release/ by default]
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/x.sh
build=${1:-build-release}
program=$build/tavro-puzzle
[ -x "$program" ] || {
  echo "wayland-check: no program in $build/: build it with scripts/play.sh or cmake --workflow --preset release, or name another build folder"
  exit 1
}
scripts/deps.sh --wayland-check || exit 1
x_temp work
chmod 700 "$work"
failed=0
fail() { echo "wayland-check: $*"; failed=1; }
export XDG_RUNTIME_DIR=$work
weston --backend=headless-backend.so --xwayland --socket=wayland-check --idle-time=0 >"$work/weston.log" 2>&1 &
x_until $x_patience grep -q 'xserver listening on display' "$work/weston.log"
display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n1)
[ -n "$display" ] || x_fail "weston started no XWayland"

run() {  # name, then the environment for the game
  local name=$1
  shift
  env -u QT_QPA_PLATFORM -u DISPLAY XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-check \
    WAYLAND_DEBUG=client "$@" \
    "$program" >"$work/$name.log" 2>&1 &
  game=$!
  # Until the window shows on either side, or the game ends; then what it chose.
  x_until $x_patience eval 'shown_on_x || shown_on_wayland "$name" || ! kill -0 "$game" 2>/dev/null'
  kill -0 "$game" 2>/dev/null || fail "$name: the game ended: $(grep -v '^\[' "$work/$name.log" | head -n 3)"
}
shown_on_x() { DISPLAY=$display xdotool search --name '^Tavro Puzzle$' >/dev/null 2>&1; }
shown_on_wayland() { grep -q 'set_title("Tavro Puzzle")' "$work/$1.log"; }
stop() { kill "$game" 2>/dev/null; wait "$game" 2>/dev/null; game=""; }

run unset DISPLAY="$display"
shown_on_x || fail "unset, with XWayland: no window on XWayland"
shown_on_wayland unset && fail "unset, with XWayland: a native Wayland window"
[ $failed -eq 0 ] && echo "wayland-check: QT_QPA_PLATFORM unset, XWayland there: runs on XWayland ($display)"
stop
run native
shown_on_wayland native || fail "no X server: no native Wayland window"
grep -q 'set_app_id("org.tavropuzzle.TavroPuzzle")' "$work/native.log" || fail "no X server: wrong app id"
[ $failed -eq 0 ] && echo "wayland-check: no X server: runs natively, app id org.tavropuzzle.TavroPuzzle"
stop
run chosen DISPLAY="$display" QT_QPA_PLATFORM=wayland
shown_on_wayland chosen || fail "QT_QPA_PLATFORM=wayland: no native Wayland window"
[ $failed -eq 0 ] && echo "wayland-check: QT_QPA_PLATFORM=wayland: runs natively though XWayland is there"
stop
[ $failed -eq 0 ] && echo "wayland-check: passed"
exit $failed
