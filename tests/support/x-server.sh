#!/usr/bin/env bash
# The X display of a test written in C++ or Python, started as the scripts start theirs: Xvfb,
# and openbox as well with --window-manager. Prints the display's name on standard output once
# it is ready, and keeps it until its standard input closes, which happens however the test
# ends; a display that does not come up is a message on standard error and status 1.
# Usage: x-server.sh [--window-manager] [Xvfb arguments]
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/x.sh"
wm=0
[ "${1:-}" = --window-manager ] && { wm=1; shift; }
x_start "$@"
[ $wm -eq 1 ] && x_start_wm
echo "$DISPLAY"
while read -r _; do :; done
