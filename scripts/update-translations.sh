#!/usr/bin/env bash
# Brings every translation source up to date with the texts they translate: the program's .ts
# files with the sources (lupdate), the .po files of the desktop entry and metainfo and of the
# manual page with those files (xgettext, po4a). New texts come in untranslated, for a
# translator to finish; translations_complete_test fails until then.
# Usage: scripts/update-translations.sh [build folder, build/ by default]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake --preset default >/dev/null
cmake --build "$build" --target update_translations
id=org.tavropuzzle.TavroPuzzle
# The metainfo by the rules Debian's appstream ships for it.
GETTEXTDATADIRS=/usr/share/gettext xgettext --from-code=UTF-8 --no-location --package-name=tavro-puzzle \
  --copyright-holder="the Tavro Puzzle project" -o po/tavro-puzzle.pot "assets/$id.desktop" \
  "assets/$id.metainfo.xml"
po4a-updatepo --porefs none -f man -M UTF-8 -m assets/tavro-puzzle.6 -p po/man/tavro-puzzle.pot >/dev/null
for language in $(cat po/LINGUAS); do
  msgmerge -q --update --backup=none --no-location "po/$language.po" po/tavro-puzzle.pot
  po4a-updatepo --porefs none -f man -M UTF-8 -m assets/tavro-puzzle.6 -p "po/man/$language.po" >/dev/null
done
rm -f po/man/*.po~ po/man/*.pot~
