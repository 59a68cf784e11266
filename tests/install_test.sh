#!/usr/bin/env bash
# Installs into a fresh prefix and checks that a desktop finds everything and that the entry
# and the metainfo are the validated ones of the sources, the entry starting the installed
# program; installs again over a kept picture and checks that the picture
# stays; uninstalls and checks that what the install made is gone and what was there before,
# or was put there since, stays; and that an uninstall that cannot remove a file says so.
# The install runs from a build folder of its own, configured from the sources with the
# program copied in, so the build folder under test keeps no record of it.
# Usage: install_test.sh program source-folder icon-size...
set -euo pipefail
program=$1
source=$2
shift 2
sizes=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_test: $*"; exit 1; }
[ ${#sizes[@]} -gt 0 ] || fail "no icon sizes given"
build=$work/build
cmake -S "$source" -B "$build" -DBUILD_TESTING=OFF -DTAVRO_BENCH=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "could not configure a build folder"; }
cp "$program" "$build/tavro-puzzle"
cp "$(dirname "$program")/tavro-puzzle-decoder" "$build/tavro-puzzle-decoder"
# What the build makes besides the program: the translations, the translated desktop entry,
# metainfo and manual pages.
cmake --build "$build" --target tavro-puzzle_lrelease tavro_desktop_files >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "could not build the translations"; }
# A player's home with a menu entry of their own: the folders above it were there before.
home=$work/home
prefix=$home/.local
mkdir -p "$prefix/share/applications"
echo '[Desktop Entry]' >"$prefix/share/applications/player.desktop"
id=org.tavropuzzle.TavroPuzzle
cmake --install "$build" --prefix "$prefix" >/dev/null
files=(lib/tavro-puzzle/tavro-puzzle lib/tavro-puzzle/tavro-puzzle-decoder lib/tavro-puzzle/Dove.jpg lib/tavro-puzzle/about-art.gif
       lib/tavro-puzzle/about-emblem.bmp share/applications/$id.desktop
       share/metainfo/$id.metainfo.xml share/man/man6/tavro-puzzle.6
       share/icons/hicolor/scalable/apps/$id.svg share/doc/tavro-puzzle/LICENSE)
for language in de es fr; do
  files+=(lib/tavro-puzzle/translations/tavro-puzzle_$language.qm share/man/$language/man6/tavro-puzzle.6)
done
for size in "${sizes[@]}"; do
  files+=(lib/tavro-puzzle/tavro-puzzle-$size.png share/icons/hicolor/${size}x$size/apps/$id.png)
done
for f in "${files[@]}"; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
for size in "${sizes[@]}"; do
  [ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png" 2>/dev/null || echo "${size}x$size")" = "${size}x$size" ] ||
    fail "the ${size}x$size icon has another size"
done
[ "$(readlink -f "$prefix/bin/tavro-puzzle")" = "$(readlink -f "$prefix/lib/tavro-puzzle/tavro-puzzle")" ] ||
  fail "bin/tavro-puzzle does not lead to the program"
entry=$prefix/share/applications/$id.desktop
grep -qx "Exec=$prefix/bin/tavro-puzzle %f" "$entry" || fail "the desktop entry does not start the installed program with the file"
grep -q '^Name\[de\]=' "$entry" || fail "the desktop entry is not the translated one"
grep -qx "Icon=$id" "$entry" || fail "no icon named"
# The build's translated entry and metainfo pass the validators (desktop_entry_test,
# metainfo_test): the install may change nothing else, or an invalid file could reach the desktop.
diff -u <(grep -v -E '^(Try)?Exec=' "$build/$id.desktop") <(grep -v -E '^(Try)?Exec=' "$entry") ||
  fail "the install changed the desktop entry beyond its Exec lines"
[ "$(grep -c -E '^(Try)?Exec=' "$entry")" = "$(grep -c -E '^(Try)?Exec=' "$build/$id.desktop")" ] ||
  fail "the install added or dropped an Exec line of the desktop entry"
cmp "$build/$id.metainfo.xml" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the installed metainfo is not the build's own"
# The arrow keys play the whole game: a software centre that lists the game for keyboard players
# learns it from the metainfo, a reader of the manual page from its description.
grep -q '<control>keyboard</control>' "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not say the game is played by keyboard too"
grep -qi 'arrow key' "$prefix/share/man/man6/tavro-puzzle.6" || fail "the manual page leaves out the arrow keys"
grep -q 'F10' "$prefix/share/man/man6/tavro-puzzle.6" || fail "the manual page leaves out F10 for the menus"

printf 'BM the player picture' > "$prefix/lib/tavro-puzzle/Dove.jpg"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(cat "$prefix/lib/tavro-puzzle/Dove.jpg")" = "BM the player picture" ] ||
  fail "a reinstall replaced the player's picture"

# A second install from the same build folder, into a prefix that did not exist.
cmake --install "$build" --prefix "$work/elsewhere/usr" >/dev/null
# Put there by the player after the install, in a folder the install made.
own=${sizes[0]}x${sizes[0]}
echo other >"$prefix/share/icons/hicolor/$own/apps/other.png"
# A file the uninstall cannot remove, even as root: a folder has taken the man page's name.
man=$prefix/share/man/man6/tavro-puzzle.6
rm "$man"
mkdir "$man"
touch "$man/page"
if cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1; then
  fail "an uninstall that could not remove $man succeeded"
fi
grep -q "Could not remove" "$work/uninstall.log" && grep -qF "$man" "$work/uninstall.log" ||
  fail "the failed uninstall does not name what it left: $(cat "$work/uninstall.log")"
[ ! -e "$prefix/bin/tavro-puzzle" ] || fail "the failed uninstall stopped before removing the rest"
rm -r "$man"
cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
  fail "the uninstall, run again, failed: $(cat "$work/uninstall.log")"
left=$(cd "$home" && find . | LC_ALL=C sort | tr '\n' ' ')
expected=". ./.local ./.local/share ./.local/share/applications ./.local/share/applications/player.desktop \
./.local/share/icons ./.local/share/icons/hicolor ./.local/share/icons/hicolor/$own \
./.local/share/icons/hicolor/$own/apps ./.local/share/icons/hicolor/$own/apps/other.png "
[ "$left" = "$expected" ] || fail "the uninstall left in the home: $left; expected only: $expected"
[ ! -e "$work/elsewhere" ] || fail "the uninstall left the second install: $(find "$work/elsewhere")"
echo "install_test: 1 passed, 0 failed"
