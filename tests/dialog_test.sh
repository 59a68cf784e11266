#!/usr/bin/env bash
# The open-file dialog on a real X server: the desktop's own (GTK's, through Qt's platform
# theme) where the theme is there, else Qt's own; either way titled "Load Picture", opening in
# the player's Pictures folder, and the picture chosen there is loaded and kept.
set -uo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
program=$1
x_temp work
failed=0
fail() { echo "dialog_test: $*"; failed=1; }

x_start
cp "$program" "$work/tavro-puzzle"
cp "$(dirname "$program")/tavro-puzzle-decoder" "$work/"  # it decodes every picture

check() {  # theme, the dialog's expected window role
  local theme=$1 role=$2
  local home=$work/home-$theme
  mkdir -p "$home/Pictures" "$home/run"
  chmod 700 "$home/run"
  convert -size 80x80 xc:'#ff0000' "$home/Pictures/CAMERA.JPG"
  rm -f "$work/Dove.jpg"
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HOME="$home" XDG_RUNTIME_DIR="$home/run" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    GSETTINGS_BACKEND=memory QT_QPA_PLATFORMTHEME="$theme" \
    "$work/tavro-puzzle" >"$work/$theme.log" 2>&1 &
  game=$!
  local main dialog
  main=$(x_window "Tavro Puzzle")
  [ -n "$main" ] || { fail "$theme: the main window never appeared"; return; }
  # The main window shows once the splash has closed by itself; drawn, it takes keys.
  x_gone "About Tavro Puzzle" || { fail "$theme: the splash stayed"; return; }
  x_drawn "$main" || { fail "$theme: the main window was never drawn"; return; }
  xdotool windowfocus --sync "$main" key alt+l
  dialog=$(x_window "Load Picture")
  [ -n "$dialog" ] || { fail "$theme: no window titled Load Picture"; return; }
  local shown
  shown=$(xprop -id "$dialog" WM_WINDOW_ROLE 2>/dev/null | sed -n 's/.*= "\(.*\)"/\1/p')
  [ "$shown" = "$role" ] || fail "$theme: the dialog's role is '$shown', not '$role'"
  x_drawn "$dialog" || { fail "$theme: the dialog was never drawn"; return; }
  # A name without a folder: found only if the dialog opened in Pictures. Return once the
  # dialog has shown what it makes of the name (a completion, a list).
  xdotool windowfocus --sync "$dialog" type --delay 20 CAMERA.JPG
  x_drawn "$dialog" || { fail "$theme: the dialog kept changing after the name"; return; }
  xdotool key Return
  kept() { [ "$(head -c 2 "$work/Dove.jpg" 2>/dev/null)" = BM ]; }
  x_until $x_patience kept || fail "$theme: the picture was not loaded and kept"
  x_gone "$dialog" || fail "$theme: the dialog stayed"
  xdotool windowfocus --sync "$main" key alt+x
  x_until $x_patience eval '! kill -0 "$game" 2>/dev/null'
  kill -0 "$game" 2>/dev/null && { fail "$theme: Exit did not end the game"; kill "$game"; }
  wait "$game" 2>/dev/null
  game=""
}

if [ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so ] ||
   ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1; then
  check gtk3 GtkFileChooserDialog
else
  echo "dialog_test: qt6-gtk-platformtheme is not installed: the desktop's dialog is not tried"
fi
check none ""
[ $failed -eq 0 ] && echo "dialog_test: passed"
exit $failed
