# shellcheck shell=bash
# The one way the scripts, benchmarks and tests start an X display: Xvfb on a number the server
# picks itself (others may run their own beside it), openbox where windows need a manager, waits
# for a window to show, to go and to be drawn, and a cleanup that runs however the script ends.
# Sourced; x_start, x_start_wm, x_temp and x_start_game end the script with a message and
# status 1 when they cannot do their job; the waits return 1 when their time is up. Every wait
# is on an event, with a deadline generous enough for a loaded two-core machine.
#
#   . scripts/lib/x.sh
#   x_temp work                  # a folder of its own, removed at exit
#   x_start                      # exports DISPLAY; Xvfb arguments replace the 1024x768 screen
#   x_start_wm                   # openbox, once it manages windows
#   id=$(x_window "Tavro Puzzle") || fail "no main window"
#   x_gone "About Tavro Puzzle" || fail "the splash stayed"   # by title, or by window id
#   x_drawn "$id" || fail "still drawing"   # two screenshots in a row the same, but a caret
#   x_until 30 test -s file      # any command, until it succeeds or the seconds are up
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

# How long a wait gives a window, a server or a program on a loaded two-core machine.
x_patience=30

# Runs the command every tenth of a second until it succeeds; returns 1 when it has not within
# the seconds given, by the clock, however long each try takes.
x_until() {  # seconds, command and its arguments
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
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
  x_until $x_patience eval '[ -s "$folder/display" ] || ! kill -0 "$x_server" 2>/dev/null'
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
  x_wm_managing() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || ! kill -0 "$x_wm" 2>/dev/null
  }
  x_until $x_patience x_wm_managing && kill -0 "$x_wm" 2>/dev/null && return 0
  x_fail "openbox did not start on $DISPLAY"
}

# The visible windows of exactly that title, as a pattern for xdotool.
x_title_pattern() {  # title
  printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$(){}?+|]/\\&/g')"
}

# Prints the first visible window of exactly that title; fails when none shows in time.
x_window() {  # title, seconds (x_patience when not given)
  x_need xdotool xdotool
  local pattern
  pattern=$(x_title_pattern "$1")
  x_shown() { xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 | grep .; }
  x_until "${2:-$x_patience}" x_shown >/dev/null && x_shown
}

# Returns once no window of exactly that title shows, or once the window of that id (a number,
# as x_window prints it) is unmapped or destroyed; fails when it still shows in time.
x_gone() {  # title or window id, seconds (x_patience when not given)
  x_need xdotool xdotool
  local pattern
  if [[ $1 =~ ^[0-9]+$ ]]; then
    x_hidden() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
    x_until "${2:-$x_patience}" x_hidden "$1"
  else
    pattern=$(x_title_pattern "$1")
    x_hidden() { [ -z "$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null)" ]; }
    x_until "${2:-$x_patience}" x_hidden
  fi
}

# Returns once two screenshots of the window in a row are the same and not of one colour:
# whatever it was drawing has been drawn. Fails when it is still changing, or blank, in time.
x_drawn() {  # window id, seconds (x_patience when not given)
  x_need import imagemagick
  x_need compare imagemagick
  local shots rc
  shots=$(mktemp -d "${TMPDIR:-/tmp}/x-drawn.XXXXXX") || return 1
  # A text caret's blink is all that may differ: a window with a text field in focus never
  # shows two screenshots alike when taking one lasts about the caret's half-second.
  x_same() {
    import -window "$1" "$shots/now.ppm" 2>/dev/null || return 1
    local differ
    if [ -e "$shots/last.ppm" ] && [ "$(identify -format '%k' "$shots/now.ppm")" != 1 ]; then
      differ=$(compare -metric AE "$shots/last.ppm" "$shots/now.ppm" null: 2>&1)
      [[ $differ =~ ^[0-9]+$ ]] && [ "$differ" -le 64 ] && return 0
    fi
    mv "$shots/now.ppm" "$shots/last.ppm"
    return 1
  }
  x_until "${2:-$x_patience}" x_same "$1"
  rc=$?
  rm -rf "$shots"
  return $rc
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
  x_main=$(x_window "Tavro Puzzle") || x_fail "the main window never appeared"
}
