#!/usr/bin/env bash
# The files that state the version for others (the package's changelog, the software centre's
# metainfo, the manual page) state the build's: the one a release changes first.
# Usage: version_test.sh version source-folder
set -uo pipefail
version=$1
source=$2
failed=0
check() {  # file, what it says, where in it
  if [ "$2" != "$version" ]; then
    echo "version_test: $1 gives version '$2' in $3, the build's is '$version' (CMakeLists.txt)"
    failed=1
  fi
}
changelog=debian/changelog
check $changelog "$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$source/$changelog")" "its top entry"
# The newest release comes first, as AppStream lists them.
metainfo=assets/org.tavropuzzle.TavroPuzzle.metainfo.xml
check $metainfo "$(grep -o -m 1 '<release [^>]*version="[^"]*"' "$source/$metainfo" |
  sed 's/.*version="\([^"]*\)"/\1/')" "its newest release"
man=assets/tavro-puzzle.6
check $man "$(sed -n 's/^\.TH .* "Tavro Puzzle \([^"]*\)".*/\1/p' "$source/$man" | head -n 1)" "its .TH header"
[ $failed -eq 0 ] && echo "version_test: the changelog, the metainfo and the manual page give $version"
exit $failed
