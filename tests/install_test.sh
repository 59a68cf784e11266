#!/usr/bin/env bash
# Installs into a fresh prefix and checks that a desktop finds everything; installs again over
# a kept picture and checks that the picture stays.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install_test: $*"; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in lib/tavro-puzzle/tavro-puzzle lib/tavro-puzzle/Dove.jpg lib/tavro-puzzle/tavro-puzzle.png \
         lib/tavro-puzzle/tavro-puzzle-16.png lib/tavro-puzzle/about-art.gif \
         lib/tavro-puzzle/about-emblem.bmp share/icons/hicolor/32x32/apps/tavro-puzzle.png \
         share/icons/hicolor/16x16/apps/tavro-puzzle.png share/applications/tavro-puzzle.desktop; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ "$(readlink -f "$prefix/bin/tavro-puzzle")" = "$(readlink -f "$prefix/lib/tavro-puzzle/tavro-puzzle")" ] ||
  fail "bin/tavro-puzzle does not lead to the program"
grep -qx "Exec=$prefix/bin/tavro-puzzle" "$prefix/share/applications/tavro-puzzle.desktop" ||
  fail "the desktop entry does not start the installed program"
grep -qx "Icon=tavro-puzzle" "$prefix/share/applications/tavro-puzzle.desktop" || fail "no icon named"
printf 'BM the player picture' > "$prefix/lib/tavro-puzzle/Dove.jpg"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(cat "$prefix/lib/tavro-puzzle/Dove.jpg")" = "BM the player picture" ] ||
  fail "a reinstall replaced the player's picture"
echo "install_test: 1 passed, 0 failed"
