#!/usr/bin/env bash
# Builds the Debian package from this tree with the standard tools and checks it with lintian.
# The build happens in a copy of the tree, since dpkg-buildpackage writes beside its source;
# the package and lintian's report end up in build-deb/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --package
out=$PWD/build-deb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The changelog's version, which the suite checks against the build's.
src=$work/tavro-puzzle-$(dpkg-parsechangelog -l debian/changelog -S Version)
mkdir -p "$src"
# What git tracks, and new files not yet added, without the build folders; in a tarball of
# the tree, everything but the build folders.
if [ -e .git ]; then
  git ls-files -z --cached --others --exclude-standard | xargs -0 -r cp --parents -t "$src"
else
  find . -path './build*' -prune -o -type f -print0 | xargs -0 -r cp --parents -t "$src"
fi
[ -f "$src/debian/control" ] || { echo "package: no debian/control copied from $PWD"; exit 1; }
(cd "$src" && dpkg-buildpackage -us -uc -b -j"$(nproc)" >"$work/build.log" 2>&1) || {
  tail -n 40 "$work/build.log"
  echo "package: dpkg-buildpackage failed"
  exit 1
}
rm -rf "$out"
mkdir -p "$out"
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
mv "$work/build.log" "$out"/
deb=$(ls "$out"/tavro-puzzle_*.deb)
echo "Built $deb"
# No errors and no warnings: what remains is overridden in debian/ with its reason.
lintian --fail-on error,warning --info --display-info "$out"/*.changes | tee "$out/lintian.txt"
echo "lintian: $(grep -c . "$out/lintian.txt" || true) lines of notes, no errors or warnings"
