#!/usr/bin/env bash
# Writes a seed corpus into the folder given: the format fixtures whole, cut short at several
# lengths, and with bytes flipped in their headers and bodies.
set -euo pipefail
out=${1:?usage: make-corpus.sh FOLDER}
data="$(dirname "$0")/../data"
mkdir -p "$out"
for f in "$data"/*.bmp "$data"/*.jpg "$data"/*.gif "$data"/*.png "$data"/*.webp "$data"/*.tif \
         "$data"/*.heic "$data"/*.avif; do
  name=$(basename "$f")
  size=$(stat -c %s "$f")
  cp "$f" "$out/$name"
  for cut in 10 30 54 100 $((size / 2)) $((size - 2)); do
    [ "$cut" -lt "$size" ] && head -c "$cut" "$f" > "$out/$name.cut$cut"
  done
  for at in 2 6 10 18 22 28 $((size / 3)) $((size * 2 / 3)); do
    [ "$at" -lt "$size" ] || continue
    cp "$f" "$out/$name.flip$at"
    printf '\xff' | dd of="$out/$name.flip$at" bs=1 seek="$at" conv=notrunc status=none
  done
done
