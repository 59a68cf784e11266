#!/usr/bin/env bash
# The command line answers without a display: help and version on standard output with
# status 0, anything unknown in one line on standard error with status 2.
set -uo pipefail
program=$1
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0
fail() { echo "command_line_test: $*"; failed=1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >"$out" 2>"$err"; }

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
for args in "--no-such-option" "-x" "picture.jpg" "--help=yes"; do
  # shellcheck disable=SC2086
  run $args; status=$?
  [ $status -eq 2 ] || fail "$args: status $status, not 2"
  [ "$(wc -l <"$err")" -eq 1 ] || fail "$args: not one line on standard error"
  [ -s "$out" ] && fail "$args: wrote to standard output"
done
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
  [ $status -eq 1 ] || fail "$setting: status $status, not 1"
  grep -q 'start it from your desktop' "$err" || fail "$setting: '$(head -n1 "$err")'"
  [ "$(wc -l <"$err")" -eq 1 ] || fail "$setting: not one line on standard error"
done
run -display :999; status=$?
[ $status -eq 1 ] || fail "-display :999: status $status, not 1"
# --help-all adds Qt's options, which --help leaves out.
run --help-all
grep -q -- '-platform' "$out" || fail "--help-all: Qt's options not listed"
run --help
grep -q -- '-platform' "$out" && fail "--help: lists Qt's options"
# Qt's own options pass through: a platform named on the command line needs no display.
runtime=$(mktemp -d)
XDG_RUNTIME_DIR=$runtime timeout 3 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  "$program" -platform offscreen >/dev/null 2>"$err"; status=$?
rm -rf "$runtime"
[ $status -eq 124 ] || fail "-platform offscreen: ended with status $status: $(head -n1 "$err")"
[ $failed -eq 0 ] && echo "command_line_test: passed"
exit $failed
