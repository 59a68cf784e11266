#!/usr/bin/env bash
# Tries the README's two commands as a newcomer would, each on a fresh Debian 12 root
# (debootstrap minbase, from this machine's mirror): "user" is a new user with sudo who clones
# the tree, "root" is root with a tarball of it and no git. Each starts scripts/play.sh until the
# game's window shows, then runs scripts/test.sh, and says what the tests left in the home.
# Checks what HEAD holds. Needs root (debootstrap, chroot); takes a while.
# Usage: sudo scripts/fresh-check.sh [user|root ...]   (both, one after the other, by default)
# FRESH_CPUS=0,1 runs each on those cores only, as a small machine would.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/x.sh
[ "$(id -u)" -eq 0 ] || { echo "fresh-check: needs root (debootstrap, chroot): sudo $0 $*"; exit 1; }
runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(user root)
for run in "${runs[@]}"; do
  case $run in user | root) ;; *) echo "Usage: $0 [user|root ...]"; exit 2 ;; esac
done
scripts/deps.sh --fresh-check
[ -e .git ] || { echo "fresh-check: needs a git clone of the tree, to clone it and to archive it"; exit 1; }
sources=/etc/apt/sources.list.d/debian.sources
mirror=$(awk '/^URIs:/ {print $2; exit}' "$sources" 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list)
cpus=()
[ -n "${FRESH_CPUS:-}" ] && cpus=(taskset -c "$FRESH_CPUS")

work=$(mktemp -d /var/tmp/tavro-fresh.XXXXXX)
chmod 755 "$work"
root=""
mounted=()
player=""
say() { echo "fresh-check: $(date -u +%H:%M:%S) $*"; }

# Ends whatever still runs inside the root, then unmounts it; the root is removed only when
# nothing is mounted in it any more, so a busy mount never takes the machine's /dev with it.
teardown() {
  set +e
  [ -n "$player" ] && kill -- "-$player" 2>/dev/null
  player=""
  if [ -n "$root" ]; then
    for proc in /proc/[0-9]*; do
      [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill "${proc#/proc/}" 2>/dev/null
    done
    sleep 1
    for proc in /proc/[0-9]*; do
      [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -9 "${proc#/proc/}" 2>/dev/null
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}"
    done
    mounted=()
    if findmnt -rn -o TARGET | grep -q "^$root"; then
      echo "fresh-check: still mounted under $root; left in place"
    else
      rm -rf --one-file-system "$root"
    fi
    root=""
  fi
  set -e
}
cleanup() {
  teardown
  set +e
  rm -f "$work/tree.tar.gz"
  rm -rf "$work/tree.git"
  echo "fresh-check: logs in $work"
}
x_at_exit cleanup
failed=0
fail() {
  echo "fresh-check: FAILED: $1"
  [ -f "${2:-}" ] && tail -n 40 "$2" | sed 's/^/  | /'
  failed=1
}
mount_in() {  # type or --bind, source, folder inside the root
  mkdir -p "$root/$3"
  if [ "$1" = --bind ]; then mount --bind "$2" "$root/$3"; else mount -t "$1" "$2" "$root/$3"; fi
  mounted+=("$root/$3")
}
in_root() {  # as whom, then a shell command, in a login environment
  if [ "$1" = root ]; then
    "${cpus[@]}" chroot "$root" env -i HOME=/root TERM=dumb DISPLAY="$display" bash -lc "$2"
  else
    "${cpus[@]}" chroot "$root" runuser -l "$1" -c "export DISPLAY=$display; $2"
  fi
}
home_listing() {  # what the home holds, but the tree
  chroot "$root" find "$1" -path "$1/tavro-puzzle" -prune -o -print | sort
}

git clone -q --bare --no-local . "$work/tree.git"
git archive --prefix=tavro-puzzle/ HEAD | gzip >"$work/tree.tar.gz"
say "checking $(git rev-parse --short HEAD) from $mirror, runs: ${runs[*]}${FRESH_CPUS:+, cores $FRESH_CPUS}"

x_start
display=$DISPLAY

for run in "${runs[@]}"; do
  root=$work/$run-root
  log=$work/$run
  include=()
  [ "$run" = user ] && include=(--include=sudo,git)
  say "$run: debootstrap --variant=minbase bookworm"
  start=$SECONDS
  if ! debootstrap --variant=minbase "${include[@]}" bookworm "$root" "$mirror" >"$log-debootstrap.log" 2>&1; then
    fail "$run: debootstrap" "$log-debootstrap.log"
    teardown
    continue
  fi
  chmod 755 "$root"
  say "$run: debootstrap took $((SECONDS - start)) s"
  mount_in proc proc proc
  mount_in sysfs sysfs sys
  mount_in --bind /dev dev
  mount_in --bind /dev/pts dev/pts
  mount_in tmpfs tmpfs dev/shm
  chmod 1777 "$root/dev/shm"
  cp /etc/resolv.conf /etc/hosts "$root/etc/"
  # No services start inside the root, as is usual for a chroot; none is needed.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  # The machine's sources, its updates and security fixes included, as an installed system has.
  if [ -f "$sources" ]; then
    cp "$sources" "$root/etc/apt/sources.list.d/"
    rm -f "$root/etc/apt/sources.list"
  fi

  if [ "$run" = user ]; then
    home=/home/player
    chroot "$root" useradd -m -s /bin/bash -G sudo player
    # Unattended: sudo must not wait for a password nobody types.
    echo 'player ALL=(ALL) NOPASSWD:ALL' >"$root/etc/sudoers.d/player"
    chmod 440 "$root/etc/sudoers.d/player"
    cp -a "$work/tree.git" "$root/srv/tavro-puzzle.git"
    chroot "$root" chown -R player: /srv/tavro-puzzle.git
    who=player
    in_root player "git clone -q /srv/tavro-puzzle.git ~/tavro-puzzle" >"$log-clone.log" 2>&1 ||
      { fail "$run: git clone" "$log-clone.log"; teardown; continue; }
    say "$run: cloned as player, a user with sudo, into $home/tavro-puzzle"
  else
    home=/root
    who=root
    tar -xzf "$work/tree.tar.gz" -C "$root/root"
    chroot "$root" sh -c 'command -v git' >/dev/null && fail "$run: git is installed in the root"
    say "$run: unpacked a tarball of the tree as root into /root/tavro-puzzle, no git installed"
  fi

  say "$run: scripts/play.sh until its window shows"
  start=$SECONDS
  setsid bash -c "$(declare -f in_root); $(declare -p cpus root display); in_root $who 'cd ~/tavro-puzzle && scripts/play.sh'" \
    >"$log-play.log" 2>&1 </dev/null &
  player=$!
  shown=""
  while [ $((SECONDS - start)) -lt 1800 ] && kill -0 "$player" 2>/dev/null; do
    DISPLAY=$display xdotool search --onlyvisible --name '^Tavro Puzzle$' >/dev/null 2>&1 && { shown=1; break; }
    sleep 1
  done
  if [ -n "$shown" ]; then
    say "$run: play.sh: the window showed after $((SECONDS - start)) s; it printed:"
    sed 's/^/  | /' "$log-play.log"
  else
    fail "$run: play.sh: no window after $((SECONDS - start)) s" "$log-play.log"
  fi
  kill -- "-$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  player=""

  if [ "$run" = user ] && [ -n "$shown" ]; then
    # The README's installs from the one build folder: first with sudo, then for the player,
    # each undone by whoever made it; the player's uninstall leaves the system one alone.
    say "$run: sudo cmake --install, then cmake --install --prefix ~/.local, and their uninstalls"
    if in_root player 'set -ex; cd ~/tavro-puzzle
        sudo cmake --install build-release >/dev/null
        cmake --install build-release --prefix ~/.local >/dev/null
        test -x /usr/local/bin/tavro-puzzle -a -x ~/.local/bin/tavro-puzzle
        cmake --build build-release --target uninstall >/dev/null
        test ! -e ~/.local/bin/tavro-puzzle -a ! -e ~/.local/lib -a -x /usr/local/bin/tavro-puzzle
        if cmake --build build-release --target uninstall; then exit 1; fi
        sudo cmake --build build-release --target uninstall >/dev/null
        test ! -e /usr/local/bin/tavro-puzzle -a ! -e /usr/local/lib/tavro-puzzle -a -d /usr/local/bin' \
        >"$log-install.log" 2>&1; then
      say "$run: both installs worked, and each uninstall removed its own; the player's second uninstall said:"
      grep -A3 'Nothing you installed' "$log-install.log" | sed 's/^/  | /'
    else
      fail "$run: installs and uninstalls" "$log-install.log"
    fi
  fi

  before=$(home_listing "$home")
  say "$run: scripts/test.sh"
  start=$SECONDS
  # In the background, so that a signal reaches the traps without waiting for the tests.
  in_root "$who" 'cd ~/tavro-puzzle && scripts/test.sh' >"$log-test.log" 2>&1 </dev/null &
  if wait $!; then
    say "$run: test.sh passed in $((SECONDS - start)) s; its last lines:"
    tail -n 4 "$log-test.log" | sed 's/^/  | /'
  else
    fail "$run: test.sh failed after $((SECONDS - start)) s" "$log-test.log"
  fi
  left=$(comm -13 <(echo "$before") <(home_listing "$home"))
  if [ -n "$left" ]; then
    say "$run: test.sh left in $home: $(echo "$left" | head -n 10 | tr '\n' ' ')"
  else
    say "$run: test.sh left nothing new in $home"
  fi
  tree=$root$home/tavro-puzzle
  if [ -f "$tree/build-test/Dove.jpg" ] && ! cmp -s "$tree/build-test/Dove.jpg" "$tree/assets/Dove.jpg"; then
    say "$run: build-test/Dove.jpg is not the shipped picture after test.sh"
  fi
  teardown
done
[ $failed -eq 0 ] && say "passed: ${runs[*]}"
exit $failed
