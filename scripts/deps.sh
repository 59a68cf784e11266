#!/usr/bin/env bash
# Installs the Debian packages that are missing: those the game needs to build and run, and
# with --tests those of the test suite and CI, with --package those of the Debian package,
# with --system-check and --wayland-check those of the scripts of those names.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  qt6-base-dev libjpeg62-turbo-dev
  fontconfig fonts-dejavu-core fonts-liberation
)
case "${1:-}" in
  --tests)
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev
               xvfb xauth xdotool x11-utils imagemagick libjpeg-turbo-progs valgrind openbox clang clang-format libclang-rt-14-dev
               desktop-file-utils appstream dpkg-dev debhelper lintian qt6-gtk-platformtheme
               at-spi2-core python3-pyatspi dbus-daemon
               orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng python3-speechd
               gsettings-desktop-schemas dconf-gsettings-backend libglib2.0-bin) ;;
  --package) packages+=(dpkg-dev debhelper lintian) ;;
  --system-check) packages+=(debootstrap xvfb x11-utils xdotool imagemagick) ;;
  --wayland-check) packages+=(weston xwayland qt6-wayland xdotool) ;;
esac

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
