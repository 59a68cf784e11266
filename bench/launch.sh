#!/usr/bin/env bash
# Launch to the first painted window, and resident memory once started, of the game against a
# bare Qt window of the main window's size built beside the benchmarks, in rounds on one Xvfb;
# and against the same window drawing one word, which reads the font configuration as any
# window with text must.
# The game's first window is the splash; the bare window paints the splash's colour where the
# splash would be. Further build folders (an older build) join as more candidates.
# With --input, the game's input instead: an arrow key's and a drag's moves to the changed
# pixels (input_bench), the first other build the yardstick.
# Usage: bench/launch.sh [--gnome] [--rss | --input] BUILD [ROUNDS] [OTHER_BUILD...]
#   --gnome  every program as on a GNOME desktop, with Qt's GTK platform theme
#   --rss    also resident memory, a second after the main window (the bare window) shows
#   --input  ten key moves and ten drags a round in each build, OTHER_BUILD first
set -euo pipefail
. "$(dirname "$0")/../scripts/lib/x.sh"
gnome=0 rss=() input=0
while [[ ${1:-} == --* ]]; do
  case $1 in
    --gnome) gnome=1 ;;
    --rss) rss=(--rss) ;;
    --input) input=1 ;;
    *) x_fail "unknown option $1" ;;
  esac
  shift
done
build=$(cd "${1:?usage: bench/launch.sh [--gnome] [--rss | --input] BUILD [ROUNDS] [OTHER_BUILD...]}" && pwd)
rounds=${2:-15}
shift $(($# < 2 ? $# : 2))
for program in launch_bench input_bench bare_window tavro-puzzle; do
  [ -x "$build/$program" ] || x_fail "no $program in $build/"
done

# The splash's client area and its light cyan, then a point of the main window's light
# yellow, clear of its controls and of the splash.
splash="160,130,c0ffff"
started="+510,380,ffffc0"

x_temp work
x_home "$work/home"
game() {  # build folder, copy's name
  local folder="$work/$2"
  mkdir "$folder"
  cp "$1/tavro-puzzle" "$1/tavro-puzzle-decoder" \
    "$x_assets"/{Dove.jpg,about-art.gif,about-emblem.bmp,tavro-puzzle-*.png} "$folder/"
  if [ -d "$1/translations" ]; then cp -r "$1/translations" "$folder/"; fi
  echo "$2 $splash$started $folder/tavro-puzzle"
}
candidates=("bare $splash $build/bare_window 156 126 436 271")
candidates+=("bare_text $splash $build/bare_window 156 126 436 271 Puzzle")
candidates+=("$(game "$build" game)")
n=1
for other; do
  candidates+=("$(game "$(cd "$other" && pwd)" "other$n")")
  echo "other$n: $other"
  n=$((n + 1))
done

# A black root, so that no window's colour shows before it is painted.
x_start -screen 0 1024x768x24 -br
unset QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
if ((gnome)); then
  export XDG_CURRENT_DESKTOP=GNOME
else
  unset XDG_CURRENT_DESKTOP
fi
if ((input)); then
  programs=()
  for ((i = ${#candidates[@]} - 1; i >= 2; i--)); do
    read -r name _ program <<<"${candidates[i]}"
    programs+=("$name=$program")
  done
  # The older builds first, the yardstick; the game's copy last. Not exec'd: the display and
  # the folders go when this script ends.
  "$build/input_bench" "$rounds" 10 "${programs[@]}"
else
  "$build/launch_bench" "$rounds" "${rss[@]}" "${candidates[@]}"
fi
