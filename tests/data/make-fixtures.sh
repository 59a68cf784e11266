#!/usr/bin/env bash
# Makes the small picture files the tests load: one 64 x 64 picture of sixteen coloured cells
# in each file format and variant the loader must read. Needs ImageMagick; the output is kept
# in the repository, so the tests do not. The JPEG variants that cameras and phones write come
# from libjpeg-turbo's own tools (Debian's libjpeg-turbo-progs).
set -euo pipefail
cd "$(dirname "$0")"
colours=(e6194b 3cb44b ffe119 0082c8 f58230 911eb4 46f0f0 f032e6
         d2f53c fabed4 008080 dcbeff aa6e28 800000 000080 808080)
args=()
for k in "${!colours[@]}"; do
  x=$(( k % 4 * 16 )); y=$(( k / 4 * 16 ))
  args+=(-fill "#${colours[$k]}" -draw "rectangle $x,$y $((x + 15)),$((y + 15))")
done
# A row of 64 greys along the bottom edge: too many colours for a 16-colour palette, so the
# 8-bit variants stay 8-bit. It lies far from every cell's centre.
convert -size 64x64 xc:black "${args[@]}" cells16.png
convert cells16.png \( -size 1x64 gradient: -rotate 90 \) \
  -geometry +0+63 -composite cells.png

convert cells.png -type truecolor BMP3:cells-24bit.bmp
convert cells.png -alpha on -define bmp:format=bmp4 BMP:cells-32bit.bmp
convert cells.png -colors 256 -type palette -compress None BMP3:cells-8bit.bmp
convert cells.png -colors 256 -type palette -compress RLE BMP3:cells-8bit-rle.bmp
convert cells16.png -colors 16 -type palette -compress None BMP3:cells-4bit.bmp
convert cells.png -type truecolor -define bmp:subtype=RGB565 BMP:cells-16bit.bmp
convert cells.png -type truecolor BMP2:cells-os2.bmp
convert cells.png -threshold 40% -type bilevel BMP3:cells-1bit.bmp
convert cells.png -quality 95 cells-baseline.jpg
convert cells.png -quality 95 -interlace JPEG cells-progressive.jpg
convert cells.png -quality 95 -colorspace Gray cells-grey.jpg
convert cells.png -quality 95 -colorspace CMYK cells-cmyk.jpg
convert cells.png cells.gif
# An animation: the first frame is the picture; the second, all white, must not be shown.
convert -delay 50 cells.png \( -size 64x64 xc:white \) -loop 0 cells-animated.gif
convert cells.png -transparent "#808080" cells-transparent.gif
# A camera's orientation tag (turn a quarter clockwise) put in front of the baseline JPEG.
{ head -c 2 cells-baseline.jpg
  printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01'
  printf '\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00'
  tail -c +3 cells-baseline.jpg; } > cells-exif.jpg
# What cameras and phones write besides: restart markers, arithmetic coding, 4:1:1 and 4:4:0
# subsampling, an ICC profile, one scan per colour component, an EXIF thumbnail.
convert cells.png cells.ppm
cjpeg -quality 95 -restart 1B cells.ppm > cells-restart.jpg
cjpeg -quality 95 -arithmetic cells.ppm > cells-arithmetic.jpg
cjpeg -quality 95 -sample 4x1 cells.ppm > cells-411.jpg
cjpeg -quality 95 -sample 1x2 cells.ppm > cells-440.jpg
cjpeg -quality 95 -icc /usr/share/color/icc/ghostscript/srgb.icc cells.ppm > cells-icc.jpg
printf '0;\n1;\n2;\n' > scans.txt
cjpeg -quality 95 -scans scans.txt cells.ppm > cells-multiscan.jpg
be16() { printf "\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
be32() { be16 $(($1 >> 16)); be16 $(($1 & 65535)); }
convert cells.png -resize 8x8 ppm:- | cjpeg -quality 75 > thumb.jpg
thumb=$(stat -c %s thumb.jpg)
# IFD0 holds the orientation and points to IFD1, which holds the thumbnail's place and length.
{ head -c 2 cells-baseline.jpg
  printf '\xff\xe1'; be16 $((2 + 6 + 68 + thumb)); printf 'Exif\x00\x00MM\x00\x2a'; be32 8
  be16 1; printf '\x01\x12\x00\x03\x00\x00\x00\x01\x00\x01\x00\x00'; be32 26
  be16 3; printf '\x01\x03\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00'
  printf '\x02\x01\x00\x04\x00\x00\x00\x01'; be32 68
  printf '\x02\x02\x00\x04\x00\x00\x00\x01'; be32 "$thumb"; be32 0
  cat thumb.jpg
  tail -c +3 cells-baseline.jpg; } > cells-exif-thumbnail.jpg
rm cells.ppm scans.txt thumb.jpg
# Bitmaps no tool here writes: 4-bit run-length coding; 8-bit run-length coding that jumps
# over the top-left cell (its pixels are the palette's first colour, which a jump leaves);
# the 64-byte header of OS/2 2.x.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }
rle_bitmap() {  # bits, compression, data size, then the data on standard input
  printf 'BM'; le32 $((14 + 40 + 64 + $3)); le32 0; le32 $((14 + 40 + 64))
  le32 40; le32 64; le32 64; le16 1; le16 "$1"; le32 "$2"; le32 "$3"; le32 3780; le32 3780
  le32 16; le32 0
  for c in "${colours[@]}"; do printf "\\x${c:4:2}\\x${c:2:2}\\x${c:0:2}\\x00"; done
  cat
}
for ((row = 63; row >= 0; row--)); do
  for ((col = 0; col < 4; col++)); do k=$((row / 16 * 4 + col)); printf "\\x10\\x$(printf %x%x $k $k)"; done
  printf '\x00\x00'
done > rle4.dat
printf '\x00\x01' >> rle4.dat
rle_bitmap 4 2 "$(stat -c %s rle4.dat)" < rle4.dat > cells-4bit-rle.bmp
for ((row = 63; row >= 0; row--)); do
  for ((col = 0; col < 4; col++)); do
    k=$((row / 16 * 4 + col))
    if [ "$k" -eq 0 ]; then printf '\x00\x02\x10\x00'; else printf "\\x10\\x$(printf %02x $k)"; fi
  done
  printf '\x00\x00'
done > rle8.dat
printf '\x00\x01' >> rle8.dat
rle_bitmap 8 1 "$(stat -c %s rle8.dat)" < rle8.dat > cells-8bit-rle-delta.bmp
{ printf 'BM'; le32 $((12342 + 24)); le32 0; le32 $((54 + 24)); le32 64
  head -c 54 cells-24bit.bmp | tail -c 36; head -c 24 /dev/zero; tail -c +55 cells-24bit.bmp
} > cells-os2-v2.bmp
rm rle4.dat rle8.dat
# What players have besides: screenshots (PNG), pictures saved from the web (WebP), scans
# (TIFF), and phone photos (HEIC, AVIF), 10-bit ones and ones stored turned or mirrored with
# the property that makes them upright, as phones write them. Needs libheif-examples.
convert cells.png -quality 90 cells.webp
convert cells.png -define webp:lossless=true cells-lossless.webp
convert cells.png -compress LZW cells.tif
convert cells.png -compress None -alpha on cells-rgba.tif
convert cells.png -rotate -90 -compress LZW -orient RightTop cells-orientation.tif
heif-enc -q 90 -o cells.heic cells.png >/dev/null
convert cells.png -depth 16 PNG48:cells48.png
heif-enc -q 90 -b 10 -o cells-10bit.heic cells48.png >/dev/null
heif-enc -q 90 -A -o cells.avif cells.png >/dev/null
# 4:2:2, as the AV1 encoder here takes no other chroma at 10 bits.
heif-enc -q 90 -A -b 10 -p chroma=422 -o cells-10bit.avif cells48.png >/dev/null
python3=$(command -v /usr/bin/python3 || command -v python3)
# Stored a quarter turn clockwise, and a rotation of a quarter anti-clockwise puts it right.
convert cells.png -rotate 90 turned.png
heif-enc -q 90 -o turned.heic turned.png >/dev/null
"$python3" add-heif-transform.py turned.heic cells-rotated.heic irot 1
heif-enc -q 90 -A -o turned.avif turned.png >/dev/null
"$python3" add-heif-transform.py turned.avif cells-rotated.avif irot 1
# Stored mirrored left to right, and mirrored back: mode 1 is a left-right mirror.
convert cells.png -flop mirrored.png
heif-enc -q 90 -o mirrored.heic mirrored.png >/dev/null
"$python3" add-heif-transform.py mirrored.heic cells-mirrored.heic imir 1
# The grey cell transparent, as an alpha plane beside the colour.
convert cells.png -transparent "#808080" PNG32:alpha.png
heif-enc -q 90 -o cells-alpha.heic alpha.png >/dev/null
rm cells48.png turned.png turned.heic turned.avif mirrored.png mirrored.heic alpha.png
rm cells16.png
