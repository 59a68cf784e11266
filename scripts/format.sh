#!/usr/bin/env bash
# Formats the C++ sources git tracks with clang-format and .clang-format; with --check changes
# nothing and fails, naming the files, where one is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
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
