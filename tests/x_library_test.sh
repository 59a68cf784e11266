#!/usr/bin/env bash
# The display library the scripts and tests start X through: a server that does not come up
# ends the script with its reason, never a quiet success; a window that never shows is a
# failure after its deadline; and whatever the script started goes when it ends, by its own
# exit or by a signal, its folders with it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=$here/../scripts/lib/x.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "x_library_test: $*"; failed=1; }

# Stand-ins on the PATH for a server that cannot start and one that hangs without a number
# (waited for three seconds here, not the library's thirty).
mkdir "$work/broken" "$work/silent"
printf '#!/bin/sh\necho "Fatal server error: no screens found" >&2\nexit 1\n' >"$work/broken/Xvfb"
printf '#!/bin/sh\nexec sleep 60\n' >"$work/silent/Xvfb"
chmod +x "$work/broken/Xvfb" "$work/silent/Xvfb"
for case in "broken:Xvfb did not start: Fatal server error: no screens found" "silent:Xvfb did not start"; do
  stand_in=${case%%:*} expected=${case#*:}
  PATH=$work/$stand_in:$PATH bash -c ". '$lib'; x_patience=3; x_start; echo started" >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 1 ] || fail "$stand_in: status $status, not 1"
  grep -qF "$expected" "$work/err" || fail "$stand_in: said '$(cat "$work/err")'"
  [ -s "$work/out" ] && fail "$stand_in: went on after the failed start"
done

# A real server: the number it picked, a working display, the waits for a window to show, to
# be drawn and to go, each with its deadline, and everything gone after an exit and after a
# TERM.
cat >"$work/script" <<EOF_SCRIPT
. '$lib'
x_start
x_temp folder
echo "\$DISPLAY \$x_server \$folder"
xdpyinfo >/dev/null || x_fail "the display does not answer"
start=\$SECONDS
x_window "No Such Window" 1 && x_fail "found a window that is not there"
[ \$((SECONDS - start)) -le 5 ] || x_fail "the wait for a window outlived its deadline"
display -title "Library Window" -geometry +10+10 -size 60x40 gradient:red-blue &
shown=\$!
id=\$(x_window "Library Window") || x_fail "the window that showed was not found"
x_drawn "\$id" || x_fail "the window that was drawn never settled"
start=\$SECONDS
x_gone "Library Window" 1 && x_fail "by title: a window still there counted as gone"
x_gone "\$id" 1 && x_fail "by id: a window still there counted as gone"
[ \$((SECONDS - start)) -le 6 ] || x_fail "the wait for a window to go outlived its deadline"
kill \$shown
x_gone "\$id" || x_fail "by id: a closed window counted as there"
x_gone "Library Window" || x_fail "by title: a closed window counted as there"
sleep 60 &
echo "\$!"
# A signal is taken at once while the script waits, not while a foreground command runs.
[ "\${1:-}" = wait ] && { sleep 60 & wait \$!; }
exit 0
EOF_SCRIPT
for how in exit signal; do
  if [ $how = exit ]; then
    bash "$work/script" >"$work/out" 2>"$work/err"
    status=$?
    [ $status -eq 0 ] || fail "exit: status $status: $(cat "$work/err")"
  else
    bash "$work/script" wait >"$work/out" 2>"$work/err" &
    for _ in $(seq 100); do [ "$(wc -l <"$work/out")" -ge 2 ] && break; sleep 0.1; done
    kill -TERM $!
    wait $!
    status=$?
    [ $status -eq 143 ] || fail "signal: status $status, not 143"
  fi
  read -r display server folder <"$work/out"
  child=$(sed -n 2p "$work/out")
  [[ $display =~ ^:[0-9]+$ ]] || fail "$how: display '$display'"
  [ -n "$child" ] || { fail "$how: the script stopped early: $(cat "$work/err")"; continue; }
  gone() { ! kill -0 "$1" 2>/dev/null; }
  until_gone() { for _ in $(seq 100); do gone "$1" && return 0; sleep 0.1; done; gone "$1"; }
  until_gone "$server" || { fail "$how: Xvfb $server still runs"; kill "$server"; }
  until_gone "$child" || { fail "$how: the script's own process $child still runs"; kill "$child"; }
  [ -e "$folder" ] && fail "$how: $folder is still there"
done
[ $failed -eq 0 ] && echo "x_library_test: passed"
exit $failed
