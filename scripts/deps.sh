#!/usr/bin/env bash
# Installs the Debian packages that are missing: those the game needs to build and run, and
# with --tests those of the test suite and CI, with --package those of the Debian package,
# with --system-check, --fresh-check and --wayland-check those of the scripts of those names.
# apt is kept quiet: its output goes to a log that is shown only when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ make cmake pkg-config
  qt6-base-dev libjpeg62-turbo-dev libxcb1-dev libheif-dev libtiff-dev libseccomp-dev
  qt6-image-formats-plugins
  fontconfig fonts-dejavu-core fonts-liberation
  # The translations: Qt's tools and its own texts, gettext and appstream's rules for the
  # desktop entry and the metainfo, po4a for the manual pages.
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n gettext appstream po4a
)
# dpkg-buildpackage checks for build-essential itself, whatever else is there; the package
# build runs the tests that need no display, with what debian/control lists for them.
package=(build-essential dpkg-dev debhelper lintian
         libgtest-dev libheif-examples imagemagick desktop-file-utils appstream)
# The format check and the package list their files with git in a clone; a tarball does without.
[ -e .git ] && package+=(git)
case "${1:-}" in
  --tests)
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev
               xvfb xauth xdotool x11-utils imagemagick libjpeg-turbo-progs libheif-examples valgrind openbox clang clang-format libclang-rt-14-dev
               desktop-file-utils appstream qt6-gtk-platformtheme
               at-spi2-core python3-pyatspi dbus-daemon
               orca speech-dispatcher python3-speechd libnss-wrapper
               gsettings-desktop-schemas dconf-gsettings-backend libglib2.0-bin
               "${package[@]}") ;;
  --package) packages+=("${package[@]}") ;;
  --system-check) packages+=(debootstrap xvfb x11-utils xdotool imagemagick libheif-examples) ;;
  --fresh-check) packages=(debootstrap git xvfb xdotool) ;;
  --wayland-check) packages+=(weston xwayland qt6-wayland xdotool) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "deps: installing ${missing[*]} and what they need (a few minutes on a fresh machine)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { $sudo apt-get update -qq &&
       $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -qq -y --no-install-recommends "${missing[@]}"
     } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "deps: apt-get failed; its output is above"
  exit 1
fi
