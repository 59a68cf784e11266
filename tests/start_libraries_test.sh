#!/usr/bin/env bash
# What the real program maps as it starts on an X server: of Qt's image plugins only GIF's,
# for the About window's artwork, while the splash shows and once the main window has taken
# over with the shipped picture; and never the HEIF decoder's libraries, which only the
# picture decoder's process links. Each other plugin would map its libraries as well (WebP's
# three, MNG's with lcms2 and libjpeg, TIFF's) before a player has asked for a picture of its
# kind. With the GTK platform theme of a GNOME desktop too.
set -uo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
build=$(dirname "$1")
x_temp work
failed=0
fail() { echo "start_libraries_test: $*"; failed=1; }

mapped() {  # what, process
  local maps plugins
  maps=$(cat "/proc/$2/maps") || { fail "$1: the program is gone"; return; }
  plugins=$(grep -o 'imageformats/lib[^ ]*\.so' <<<"$maps" | sort -u | grep -v 'imageformats/libqgif\.so')
  [ -z "$plugins" ] || fail "$1: image plugins mapped: $(echo $plugins)"
  grep -qE 'lib(heif|x265|de265|aom|dav1d)' <<<"$maps" && fail "$1: the HEIF decoder's libraries are mapped"
  # The artwork's GIF needs its plugin: a program that mapped none would pass for a wrong reason.
  grep -q 'imageformats/libqgif\.so' <<<"$maps" || fail "$1: not even the GIF plugin is mapped"
}

x_start
cp "$1" "$build/tavro-puzzle-decoder" \
  "$x_assets"/{Dove.jpg,about-art.gif,about-emblem.bmp,tavro-puzzle-*.png} "$work/"
x_home "$work/home"
for desktop in none GNOME; do
  if [ "$desktop" = GNOME ]; then export XDG_CURRENT_DESKTOP=GNOME; else unset XDG_CURRENT_DESKTOP; fi
  env -u QT_QPA_PLATFORMTHEME -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory \
    "$work/tavro-puzzle" >"$work/$desktop.log" 2>&1 &
  game=$!
  splash=$(x_window "About Tavro Puzzle") || { fail "$desktop: the splash never appeared"; continue; }
  x_drawn "$splash" || fail "$desktop: the splash was never drawn"
  mapped "$desktop, the splash shown" $game
  if [ "$desktop" = GNOME ] && ! grep -q 'platformthemes/libqgtk3\.so' "/proc/$game/maps"; then
    fail "GNOME: the GTK platform theme was not loaded, so that case tested nothing more"
  fi
  main=$(x_window "Tavro Puzzle") || { fail "$desktop: the main window never appeared"; continue; }
  x_drawn "$main" || fail "$desktop: the main window was never drawn"
  mapped "$desktop, the main window shown" $game
  kill $game
  wait $game 2>/dev/null
done
exit $failed
