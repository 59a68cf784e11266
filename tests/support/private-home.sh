#!/usr/bin/env bash
# Runs a test with HOME and the XDG folders in a folder of its own, removed afterwards: what the
# program, openbox and the desktop services the test starts write never reaches the user's.
set -eu
. "$(dirname "$0")/../../scripts/lib/x.sh"
x_temp home
x_home "$home"
# The program speaks the tester's language otherwise; the tests read English, unless one asks.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
"$@"
