#!/bin/sh
# Runs a test with HOME and the XDG folders in a folder of its own, removed afterwards: what the
# program, openbox and the desktop services the test starts write never reaches the user's.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/tavro-home-XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share"
mkdir -m 700 "$home/runtime"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
  XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/runtime "$@"
