#!/usr/bin/env bash
# The command line answers without a display: help and version on standard output with
# status 0, anything unknown in one line on standard error with status 2.
set -uo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
x_temp work
# A copy, so nothing the program writes lands beside the build's own; a home of its own.
program=$work/tavro-puzzle
cp "$1" "$program"
cp -r "$(dirname "$1")/translations" "$work/"
x_home "$work/home"
out=$work/out err=$work/err
# English unless a check names its language.
unset LANGUAGE LC_ALL LC_MESSAGES LANG
failed=0
fail() { echo "command_line_test: $*"; failed=1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >"$out" 2>"$err"; }
one_line() {  # what, expected status: the one-line message about the display, never Qt's abort
  [ "$status" -eq "$2" ] || fail "$1: status $status, not $2: $(head -n3 "$err")"
  if [ "$2" -eq 1 ]; then
    grep -q 'start it from your desktop' "$err" || fail "$1: '$(head -n1 "$err")'"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "$1: not one line on standard error: $(cat "$err")"
  fi
}

for option in --help -h --help-all; do
  run "$option"; status=$?
  [ $status -eq 0 ] || fail "$option: status $status"
  grep -q '^Usage: tavro-puzzle \[options\]' "$out" || fail "$option: no usage on standard output"
  grep -q -- '--version' "$out" || fail "$option: --version not listed"
  [ -s "$err" ] && fail "$option: wrote to standard error"
done
for option in --version -v; do
  run "$option"; status=$?
  [ $status -eq 0 ] || fail "$option: status $status"
  [ "$(cat "$out")" = "Tavro Puzzle 1.01" ] || fail "$option: printed '$(cat "$out")'"
done
for args in "--no-such-option" "-x" "one.jpg two.jpg" "--help=yes"; do
  # shellcheck disable=SC2086
  run $args; status=$?
  [ $status -eq 2 ] || fail "$args: status $status, not 2"
  [ "$(wc -l <"$err")" -eq 1 ] || fail "$args: not one line on standard error"
  [ -s "$out" ] && fail "$args: wrote to standard output"
done
# More than one picture: the usage, as the one line.
run one.jpg two.jpg
grep -q 'Usage: tavro-puzzle \[options\] \[picture\]' "$err" || fail "two pictures: no usage: $(cat "$err")"
# One picture is what a file manager's Open With passes: the game goes on to its display.
run picture.jpg; status=$?
[ $status -eq 1 ] || fail "picture.jpg without a display: status $status, not 1"
# In the player's language, as the rest of the game: Qt's own texts too.
LANG=de_DE.UTF-8 run --help
grep -q '^Aufruf: tavro-puzzle \[Optionen\] \[Bild\]' "$out" || fail "German help: $(head -n1 "$out")"
grep -q 'Zeigt Hilfe' "$out" || fail "German help: Qt's own texts in English"
LANGUAGE=fr LANG=de_DE.UTF-8 run --no-such-option
grep -q "^tavro-puzzle : .*(voir « tavro-puzzle --help »)$" "$err" || fail "LANGUAGE=fr: '$(cat "$err")'"
LANGUAGE=fr LANG=C run --no-such-option
grep -q "see 'tavro-puzzle --help'" "$err" || fail "LANG=C: not English: '$(cat "$err")'"
run; status=$?
[ $status -eq 1 ] || fail "no display: status $status"
grep -q 'start it from your desktop' "$err" || fail "no display: '$(cat "$err")'"
grep -q 'QT_QPA_PLATFORM' "$err" && fail "no display: names a test variable"
# A display that does not answer is told like a missing one, not left to Qt, which aborts.
for setting in "DISPLAY=:999" "WAYLAND_DISPLAY=tavro-no-such-compositor" "QT_QPA_PLATFORM=xcb DISPLAY=:999" \
    "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=tavro-no-such-compositor"; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $setting "$program" >"$out" 2>"$err"
  status=$?
  one_line "$setting" 1
done

if command -v Xvfb >/dev/null && command -v xauth >/dev/null && command -v python3 >/dev/null; then
  # A server that wants a cookie the program lacks takes the connection and refuses the
  # handshake, as under sudo or su from a desktop session; with the cookie the game starts.
  xauth -q -f "$work/server-auth" add :0 . "$(mcookie)" 2>/dev/null
  x_start -auth "$work/server-auth"
  number=${DISPLAY#:}
  cookie=$(xauth -f "$work/server-auth" list | awk '{print $3}')
  xauth -q -f "$work/client-auth" add ":$number" . "$cookie" 2>/dev/null
  : >"$work/no-auth"
  # Refused, the program ends with its line; a program still running after the deadline hung.
  XAUTHORITY=$work/no-auth timeout 60 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$number" \
    "$program" >"$out" 2>"$err"; status=$?
  one_line "a refused handshake" 1
  # Let in, it starts: its splash shows on the display.
  XAUTHORITY=$work/client-auth env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$number" \
    "$program" >"$out" 2>"$err" &
  game=$!
  XAUTHORITY=$work/client-auth x_window "About Tavro Puzzle" >/dev/null ||
    fail "the right cookie: no window: $(head -n3 "$err")"
  kill "$game" 2>/dev/null
  wait "$game" 2>/dev/null

  # A server that lets the display check in and closes every later connection: the display
  # goes away while the program starts, and Qt's own connection fails.
  python3 - "$work/fake" <<'PY' &
import os, socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
for n in range(5000, 6000):
    try:
        s.bind(f"\0/tmp/.X11-unix/X{n}")
        break
    except OSError:
        pass
s.listen(4)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(n))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
first = True
while True:
    c, _ = s.accept()
    head = c.recv(12)
    if first and len(head) == 12:
        name, data = struct.unpack("<6xHH2x", head)
        c.recv((name + 3) // 4 * 4 + (data + 3) // 4 * 4)
        # Success, protocol 11.0, no vendor, no screens, no formats.
        c.sendall(struct.pack("<BxHHH", 1, 11, 0, 8) + bytes(32))
        first = False
    c.close()
PY
  x_until $x_patience test -s "$work/fake" || fail "the closing display never listened"
  timeout 60 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$(cat "$work/fake")" "$program" \
    >"$out" 2>"$err"; status=$?
  one_line "a display that closes during the start" 1

  # A server that takes every connection and never says a word, as a stopped X server or a
  # stale socket does: the display check gives up after its 4 s. The thing tested is that
  # time, so the run has a bound: 10 s, generous for a busy machine.
  python3 - "$work/silent" <<'PY' &
import os, socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
for n in range(6000, 7000):
    try:
        s.bind(f"\0/tmp/.X11-unix/X{n}")
        break
    except OSError:
        pass
s.listen(16)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(n))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
held = []
while True:
    held.append(s.accept()[0])
PY
  silent=$!
  x_at_exit "kill $silent 2>/dev/null"
  for _ in $(seq 50); do [ -s "$work/silent" ] && break; sleep 0.1; done
  timeout 10 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$(cat "$work/silent")" "$program" \
    >"$out" 2>"$err"; status=$?
  one_line "a display that never answers" 1
else
  echo "command_line_test: Xvfb, xauth or python3 missing: the refused and closing displays are not tried"
fi
run -display :999; status=$?
[ $status -eq 1 ] || fail "-display :999: status $status, not 1"
# --help-all adds Qt's options, which --help leaves out.
run --help-all
grep -q -- '-platform' "$out" || fail "--help-all: Qt's options not listed"
run --help
grep -q -- '-platform' "$out" && fail "--help: lists Qt's options"
# Qt's own options pass through: a platform named on the command line needs no display.
timeout 3 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  "$program" -platform offscreen >/dev/null 2>"$err"; status=$?
[ $status -eq 124 ] || fail "-platform offscreen: ended with status $status: $(head -n1 "$err")"
[ $failed -eq 0 ] && echo "command_line_test: passed"
exit $failed
