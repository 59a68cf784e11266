#!/usr/bin/env bash
# Redraws the program's pictures into this folder (they are kept in the repository).
# Needs g++, CMake, Qt's development files and ImageMagick, which turns the artwork into a GIF:
# Qt reads GIF but does not write it.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -fPIC make_assets.cpp -o "$tmp/make_assets" $(pkg-config --cflags --libs Qt6Gui)
# The icon sizes the build ships and installs.
sizes=$(cmake -P ../cmake/icon-sizes.cmake)
QT_QPA_PLATFORM=offscreen "$tmp/make_assets" $sizes
convert about-art.png -background none +dither -colors 255 about-art.gif
rm about-art.png
