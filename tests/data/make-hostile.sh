#!/usr/bin/env bash
# Makes the hostile picture files the tests keep as regressions, each a few hundred bytes to a
# few kilobytes, from the fixtures beside this script: HEIC and AVIF files whose grid or overlay
# declares a canvas past the size limit, names a part that is missing or of an unknown kind (a
# decoder's assertion), TIFFs that list too few strips or hold damaged JPEG data; and the good
# files libheif alone refused or that exercise what the checks allow. Needs ImageMagick and
# avifenc (Debian's libavif-bin); the output is kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"
python3=$(command -v /usr/bin/python3 || command -v python3)
mkdir -p hostile
derive() { "$python3" derive-heif.py "$@"; }
# A 1 kB file whose own declared size is 128 x 128, and whose grid's canvas is 32767 x 32767.
derive cells.heic hostile/grid-canvas.heic grid 32767 32767 --ispe 128 128
derive cells.avif hostile/grid-canvas.avif grid 32767 32767 --ispe 128 128
derive cells.heic hostile/overlay-canvas.heic iovl 32767 32767 --ispe 128 128
# Overlays of a missing part and of a part of an unknown kind: libheif 1.15 fails an assertion.
derive cells.heic hostile/overlay-missing-part.heic iovl 64 64 --ispe 64 64 --part 1 --part 9
derive cells.heic hostile/overlay-unknown-part.heic iovl 64 64 --ispe 64 64 --part 1 --part 3 \
  --extra zzzz
# A grid whose one tile covers a sixteenth of its canvas: the rest no data describes.
derive cells.heic hostile/grid-uncovered.heic grid 256 256 --ispe 256 256
# Eight strips of eight rows, of which the directory lists two; and a JPEG-compressed TIFF
# with damaged JPEG data.
convert cells.png -compress None -define tiff:rows-per-strip=8 strips.tif
"$python3" patch-tiff.py strips.tif hostile/two-of-eight-strips.tif strips 2
convert cells.png -compress JPEG -quality 90 -define tiff:rows-per-strip=16 cells-jpeg.tif
"$python3" patch-tiff.py cells-jpeg.tif hostile/jpeg-strip-damaged.tif damage
rm strips.tif
# Good files: a grid of four tiles and an overlay of one part, as phones and editors write
# them, and a 10-bit AVIF stored mirrored with the property that puts it right, as
# avifenc --imir writes it.
derive cells.heic cells-grid.heic grid 128 128 --ispe 128 128 --rows 2 --columns 2 \
  --part 1 --part 1 --part 1 --part 1
derive cells.heic cells-overlay.heic iovl 64 64 --ispe 64 64
convert cells.png -flop mirrored.png
avifenc -d 10 --imir 1 mirrored.png cells-mirrored-10bit.avif >/dev/null
rm mirrored.png
