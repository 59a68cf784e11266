# shellcheck shell=bash
# The one way the scripts, benchmarks and tests start an X display: Xvfb on a number the server
# picks itself (others may run their own beside it), openbox where windows need a manager, a
# wait for a window by its title, and a cleanup that runs however the script ends. Sourced;
# every function that cannot do its job ends the script with a message and status 1.
#
#   . scripts/lib/x.sh
#   x_temp work                  # a folder of its own, removed at exit
#   x_start                      # exports DISPLAY; Xvfb arguments replace the 1024x768 screen
#   x_start_wm                   # openbox, once it manages windows
#   id=$(x_window "Tavro Puzzle" 15) || fail "no main window"
#   x_at_exit "umount ..."       # more to undo at exit, last registered first
#   x_start_game build-test      # the program on the display, in a folder and home of its own

x_name=$(basename "$0" .sh)
x_assets=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../assets" && pwd)
x_undo=()

x_fail() {
  echo "$x_name: $*" >&2
  exit 1
}

# Every process the script left running in the background, newest first so that a program
# goes before its display; then what was registered.
x_cleanup() {
  set +e
  local pids pid i
  pids=$(jobs -p | tac)
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  for _ in $(seq 30); do
    x_any_alive $pids || break  # one word each
    sleep 0.1
  done
  for pid in $pids; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  for ((i = ${#x_undo[@]} - 1; i >= 0; i--)); do eval "${x_undo[i]}"; done
}
x_any_alive() {  # process ids
  local pid
  for pid; do kill -0 "$pid" 2>/dev/null && return 0; done
  return 1
}
# Bash runs it on a fatal signal too.
trap x_cleanup EXIT

x_at_exit() {  # a command
  x_undo+=("$1")
}

x_temp() {  # the name of the variable to set to a new folder, removed at exit
  local x_new
  x_new=$(mktemp -d "${TMPDIR:-/tmp}/$x_name.XXXXXX") || x_fail "no temporary folder"
  x_at_exit "rm -rf '$x_new'"
  printf -v "$1" %s "$x_new"
}

x_need() {  # program, Debian package
  command -v "$1" >/dev/null || x_fail "$1 is not installed (Debian package $2)"
}

# Starts Xvfb, sets x_server to its process and exports DISPLAY. The server writes its number
# once it takes connections.
x_start() {  # Xvfb arguments, "-screen 0 1024x768x24" when none
  x_need Xvfb xvfb
  local folder
  x_temp folder
  (($#)) || set -- -screen 0 1024x768x24
  Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$folder/display" >/dev/null 2>"$folder/log" &
  x_server=$!
  for _ in $(seq 100); do
    [ -s "$folder/display" ] && break
    kill -0 "$x_server" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$folder/display" ] || x_fail "Xvfb did not start: $(tail -n 1 "$folder/log")"
  DISPLAY=:$(head -n 1 "$folder/display")
  export DISPLAY
}

# Starts openbox on DISPLAY and sets x_wm to it; returns once it says it manages the screen.
x_start_wm() {
  x_need openbox openbox
  x_need xprop x11-utils
  openbox >/dev/null 2>&1 &
  x_wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$x_wm" 2>/dev/null || break
    sleep 0.1
  done
  x_fail "openbox did not start on $DISPLAY"
}

# Prints the first visible window of exactly that title; fails when none shows in time.
x_window() {  # title, seconds (10 when not given)
  x_need xdotool xdotool
  local id="" title
  title=$(printf '%s' "$1" | sed 's/[][\.*^$(){}?+|]/\\&/g')
  for _ in $(seq $((${2:-10} * 10))); do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] && echo "$id"
}

# Points HOME and the XDG folders into the folder, so that what the program and the desktop
# services it starts write never reaches the user's.
x_home() {  # folder
  export HOME=$1 XDG_CONFIG_HOME=$1/.config XDG_CACHE_HOME=$1/.cache \
    XDG_DATA_HOME=$1/.local/share XDG_RUNTIME_DIR=$1/.runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# A copy of the build's program with the shipped pictures beside it, as installed, in a folder
# of its own (x_game_folder): what a test or an earlier game left in the build folder stays
# out. Started on the display as x_game with a home of its own there and Qt's own dialogs;
# returns once its main window, x_main, shows.
x_start_game() {  # build folder
  [ -x "$1/tavro-puzzle" ] ||
    x_fail "no program in $1/: build it with scripts/play.sh or cmake --workflow --preset release, or name another build folder"
  x_temp x_game_folder
  cp "$1/tavro-puzzle" "$1/tavro-puzzle-decoder" \
    "$x_assets"/{Dove.jpg,about-art.gif,about-emblem.bmp,tavro-puzzle-*.png} "$x_game_folder/"
  if [ -d "$1/translations" ]; then cp -r "$1/translations" "$x_game_folder/"; fi
  x_home "$x_game_folder/home"
  env -u QT_QPA_PLATFORMTHEME -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    "$x_game_folder/tavro-puzzle" >/dev/null 2>&1 &
  x_game=$!
  x_main=$(x_window "Tavro Puzzle" 15) || x_fail "the main window never appeared"
}
