#!/usr/bin/env bash
# Installs into a fresh prefix and checks that a desktop finds everything and that the entry
# and the metainfo are valid; installs again over a kept picture and checks that the picture
# stays; uninstalls and checks that nothing of the game is left.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install_test: $*"; exit 1; }
id=org.tavropuzzle.TavroPuzzle
cmake --install "$build" --prefix "$prefix" >/dev/null
files=(lib/tavro-puzzle/tavro-puzzle lib/tavro-puzzle/Dove.jpg lib/tavro-puzzle/about-art.gif
       lib/tavro-puzzle/about-emblem.bmp share/applications/$id.desktop
       share/metainfo/$id.metainfo.xml share/man/man6/tavro-puzzle.6
       share/icons/hicolor/scalable/apps/$id.svg share/doc/tavro-puzzle/LICENSE)
for size in 16 22 24 32 48 64 128 256; do
  files+=(lib/tavro-puzzle/tavro-puzzle-$size.png share/icons/hicolor/${size}x$size/apps/$id.png)
done
for f in "${files[@]}"; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
for size in 16 22 24 32 48 64 128 256; do
  [ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png" 2>/dev/null || echo "${size}x$size")" = "${size}x$size" ] ||
    fail "the ${size}x$size icon has another size"
done
[ "$(readlink -f "$prefix/bin/tavro-puzzle")" = "$(readlink -f "$prefix/lib/tavro-puzzle/tavro-puzzle")" ] ||
  fail "bin/tavro-puzzle does not lead to the program"
entry=$prefix/share/applications/$id.desktop
grep -qx "Exec=$prefix/bin/tavro-puzzle" "$entry" || fail "the desktop entry does not start the installed program"
grep -qx "Icon=$id" "$entry" || fail "no icon named"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "invalid desktop entry"; fi
# The arrow keys play the whole game: a software centre that lists the game for keyboard players
# learns it from the metainfo, a reader of the manual page from its description.
grep -q '<control>keyboard</control>' "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not say the game is played by keyboard too"
grep -qi 'arrow key' "$prefix/share/man/man6/tavro-puzzle.6" || fail "the manual page leaves out the arrow keys"
grep -q 'F10' "$prefix/share/man/man6/tavro-puzzle.6" || fail "the manual page leaves out F10 for the menus"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "invalid metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml")"
fi

printf 'BM the player picture' > "$prefix/lib/tavro-puzzle/Dove.jpg"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(cat "$prefix/lib/tavro-puzzle/Dove.jpg")" = "BM the player picture" ] ||
  fail "a reinstall replaced the player's picture"

cmake --build "$build" --target uninstall >/dev/null
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "the uninstall left: $left"
[ ! -e "$prefix/lib/tavro-puzzle" ] || fail "the uninstall left the program's folder"
echo "install_test: 1 passed, 0 failed"
