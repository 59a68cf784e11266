#!/usr/bin/env bash
# The game started under a process limit that leaves it 1 to 6 threads, with a HEIC as its
# picture, whose decoder starts a thread of its own: each start either shows the main window,
# the picture or the numbers on its tiles, or ends with the one line "cannot start a thread"
# and status 1, within 20 s (before, a limit of 3 hung before any window and one of 4 gave no
# window in 60 s). The limit counts every process of a user, so the runs are made as a user
# id no process has, which takes root; elsewhere the test says so and passes.
set -uo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
program=$1
data=$2
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "thread_limit_test: needs root and setpriv to run as an unused user; not run"
  exit 0
fi
# An id with no process: the limit then counts only the game's own.
for uid in $(seq $((61000 + $$ % 500)) 61999); do
  ! grep -qs "^Uid:[[:space:]]*$uid[[:space:]]" /proc/[0-9]*/status && break
done
x_temp work
x_start
cp "$program" "$(dirname "$program")/tavro-puzzle-decoder" "$work/"
cp "$data/cells.heic" "$work/Dove.jpg"
home=$work/home
mkdir -p "$home/run"
chown -R "$uid" "$home"
chmod 700 "$home/run"
chmod -R a+rX "$work"
failed=0
for limit in 1 2 3 4 5 6; do
  log=$work/limit$limit.log
  setpriv --reuid="$uid" --regid="$uid" --clear-groups bash -c "ulimit -u $limit &&
    exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u LANGUAGE LC_ALL=C HOME=$home XDG_RUNTIME_DIR=$home/run \
      XDG_CONFIG_HOME=$home/.config QT_QPA_PLATFORMTHEME=none '$work/tavro-puzzle'" >"$log" 2>&1 &
  game=$!
  outcome=""
  for _ in $(seq 200); do
    if ! kill -0 "$game" 2>/dev/null; then
      wait "$game"
      status=$?
      if [ $status -eq 1 ] && grep -qx 'tavro-puzzle: cannot start a thread' "$log"; then
        outcome="the one line"
      else
        outcome="status $status: $(head -c 300 "$log")"
        failed=1
      fi
      break
    fi
    if xdotool search --onlyvisible --name '^Tavro Puzzle$' >/dev/null 2>&1; then
      outcome="the main window"
      break
    fi
    sleep 0.1
  done
  if [ -z "$outcome" ]; then
    outcome="neither in 20 s"
    failed=1
  fi
  echo "thread_limit_test: $limit threads: $outcome"
  kill -9 "$game" 2>/dev/null
  wait "$game" 2>/dev/null  # a decoder it started dies with it
done
exit $failed
