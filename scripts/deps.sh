#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, only those missing.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg62-turbo-dev
  fontconfig fonts-dejavu-core fonts-liberation
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(xvfb xauth xdotool x11-utils imagemagick openbox clang libclang-rt-14-dev
             at-spi2-core python3-pyatspi dbus-daemon)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
