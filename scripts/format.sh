#!/usr/bin/env bash
# Formats the C++ sources with clang-format and .clang-format: those git tracks in a clone,
# every one outside the build folders in a tarball of the tree. With --check changes nothing
# and fails, naming the files, where one is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -e .git ]; then
  command -v git >/dev/null || { echo "format: this is a git clone, but git is not installed"; exit 1; }
  listing=$(git ls-files '*.cpp' '*.h') || { echo "format: git could not list the files"; exit 1; }
else
  listing=$(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
mapfile -t files <<<"$listing"
# An empty list would pass any check: a tree with no sources is the wrong tree.
[ -n "$listing" ] || { echo "format: no C++ files found in $PWD"; exit 1; }
if [ "${1:-}" = --check ]; then
  unformatted=()
  for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" 2>/dev/null || unformatted+=("$f")
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted (scripts/format.sh formats them): ${unformatted[*]}"
    exit 1
  fi
  echo "Format: ${#files[@]} files as .clang-format has them"
else
  clang-format -i "${files[@]}"
fi
