#!/usr/bin/env bash
# Every text a player meets is translated into every language: the program's as lupdate finds
# them in the sources (the .ts files being just what it makes of them), the desktop entry's
# and the metainfo's as xgettext finds them, the manual page's as po4a does. Nothing is left
# untranslated or fuzzy, so that a new text cannot ship in English alone.
# Usage: translations_complete_test.sh source-folder lupdate "lupdate options" "sources" language...
set -uo pipefail
src=$1 lupdate=$2
IFS=';' read -r -a options <<<"$3"
IFS=';' read -r -a sources <<<"$4"
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "translations_complete_test: $*"; failed=1; }
# "12 translated messages, 1 fuzzy translation, 2 untranslated messages.": all but the first.
unfinished() { msgfmt --statistics -o /dev/null "$1" 2>&1 | grep -E 'fuzzy|untranslated'; }

id=org.tavropuzzle.TavroPuzzle
GETTEXTDATADIRS=/usr/share/gettext xgettext --from-code=UTF-8 -o "$work/entries.pot" \
  "$src/assets/$id.desktop" "$src/assets/$id.metainfo.xml" ||
  fail "xgettext could not read the desktop entry or the metainfo"
for language; do
  ts=tavro-puzzle_$language.ts
  cp "$src/translations/$ts" "$work/$ts"
  (cd "$src" && "$lupdate" -silent "${options[@]}" "${sources[@]}" -ts "$work/$ts") ||
    fail "$language: lupdate failed"
  left=$(grep -c 'type="unfinished"' "$work/$ts")
  [ "$left" -eq 0 ] || fail "$language: $left texts of the program untranslated (cmake --build <build> --target update_translations, then translate translations/$ts)"
  cmp -s "$work/$ts" "$src/translations/$ts" ||
    fail "$language: translations/$ts is not what lupdate makes of the sources (cmake --build <build> --target update_translations)"
  msgmerge -q -o "$work/$language.po" "$src/po/$language.po" "$work/entries.pot" &&
    ! unfinished "$work/$language.po" >"$work/why" ||
    fail "$language: the desktop entry and the metainfo: $(cat "$work/why") (po/$language.po)"
  cp "$src/po/man/$language.po" "$work/man-$language.po"
  po4a-updatepo -f man -M UTF-8 -m "$src/assets/tavro-puzzle.6" -p "$work/man-$language.po" >/dev/null 2>&1 &&
    ! unfinished "$work/man-$language.po" >"$work/why" ||
    fail "$language: the manual page: $(cat "$work/why") (po/man/$language.po)"
done
[ $failed -eq 0 ] && echo "translations_complete_test: 1 passed, 0 failed"
exit $failed
