#!/usr/bin/env bash
# Installs the package into a throwaway Debian 12 root as a new player's machine would get it,
# starts the installed game in Xvfb, loads a phone's HEIC photo through the open-file dialog
# (the package's own dependencies must bring its decoder), restarts
# the game and checks that the picture was kept in the player's data folder and comes back.
# Needs root (debootstrap, chroot) and the package from scripts/package.sh; takes minutes.
# Usage: scripts/system-check.sh [package.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/x.sh
scripts/deps.sh --system-check
deb=${1:-$(ls build-deb/tavro-puzzle_*.deb 2>/dev/null | head -n1)}
[ -f "$deb" ] || { echo "system-check: no package; run scripts/package.sh first"; exit 1; }
# The same mirror this machine installs from.
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null ||
         awk '/^deb / {print $2; exit}' /etc/apt/sources.list)
root=$(mktemp -d /var/tmp/tavro-root.XXXXXX)
chmod 755 "$root"
log=$root.log
# Run after the game and the display have gone.
x_at_exit 'for m in tmp/.X11-unix proc dev/pts dev; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done
  rm -rf "$root" "$log"'
step() { echo "system-check: $*"; }
fail() { echo "system-check: FAILED: $*"; [ -f "$log" ] && tail -n 30 "$log"; exit 1; }

step "debootstrap bookworm (minbase) from the machine's mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1 || fail "debootstrap"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"
step "apt install ./$(basename "$deb")"
chroot "$root" env DEBIAN_FRONTEND=noninteractive sh -c \
  "apt-get update -qq && apt-get install -y ./tmp/$(basename "$deb")" >>"$log" 2>&1 || fail "apt install"
chroot "$root" dpkg -L tavro-puzzle | grep -E '^/usr/(games|share/games|share/applications|share/metainfo|share/icons/hicolor/.*/apps)/.' |
  sed 's/^/  installed: /'
chroot "$root" useradd -m player
x_temp shots
convert -size 200x200 xc:'#ff0000' "$shots/red.png"
heif-enc -q 95 -o "$root/home/player/red.heic" "$shots/red.png" >/dev/null
chroot "$root" chown player /home/player/red.heic

x_start -screen 0 800x600x24
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

start_game() {
  chroot "$root" runuser -u player -- env -i HOME=/home/player DISPLAY="$DISPLAY" PATH=/usr/bin:/bin:/usr/games \
    tavro-puzzle >>"$log" 2>&1 &
  game=$!
  id=$(x_window "Tavro Puzzle") || fail "the installed game's window never appeared"
  # The main window shows once the splash has closed by itself; drawn, it takes keys.
  x_gone "About Tavro Puzzle" || fail "the splash stayed"
  x_drawn "$id" || fail "the installed game's window was never drawn"
}
end_game() {  # through Exit, as a player ends it
  xdotool windowfocus --sync "$id" key alt+x
  x_until $x_patience eval '! kill -0 "$game" 2>/dev/null' || fail "Exit did not end the game"
  wait "$game" || fail "the game did not end cleanly"
  game=""
}
red_share() {  # share of red pixels in the main window, in per cent; HEIC shifts them a little
  import -window "$id" "$shots/$1.png"
  convert "$shots/$1.png" -fuzz 8% -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
    -colorspace gray -format '%[fx:int(100*mean)]' info:
}

step "first start: the shipped picture, then Load Picture"
start_game
[ "$(red_share first)" -lt 5 ] || fail "red before any picture was loaded"
xdotool windowfocus --sync "$id" key alt+l
dialog=$(x_window "Load Picture") || fail "no open-file dialog"
x_drawn "$dialog" || fail "the open-file dialog was never drawn"
xdotool windowfocus --sync "$dialog" type --delay 15 /home/player/red.heic
x_drawn "$dialog" || fail "the open-file dialog kept changing after the name"
xdotool key Return
kept=$root/home/player/.local/share/tavro-puzzle/Dove.jpg
x_until $x_patience test -f "$kept" || fail "nothing kept in ~/.local/share/tavro-puzzle"
x_gone "$dialog" || fail "the open-file dialog stayed"
x_drawn "$id" || fail "the game's window was never drawn again after the load"
[ "$(head -c 2 "$kept")" = BM ] || fail "the kept picture is not a bitmap"
step "kept: $(chroot "$root" ls -l /home/player/.local/share/tavro-puzzle/Dove.jpg)"
[ ! -e "$root/usr/games/Dove.jpg" ] || fail "a picture was written into /usr/games"
end_game

step "second start: the kept picture comes back"
start_game
share=$(red_share second)
[ "$share" -ge 30 ] || fail "only $share % of the window shows the kept picture"
step "the window after the restart is $share % red: the kept picture is shown"
end_game
step "passed"
