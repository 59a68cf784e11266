# For the shell tests that need a real X server: Xvfb on a number it picks itself, and a wait for
# a window by its title. Sourced; the caller's cleanup kills "$xvfb".

# Starts Xvfb, exports DISPLAY and sets xvfb to its process; a server that does not come up
# ends the test.
start_xvfb() {  # a folder of the caller's
  exec 3>"$1/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || { echo "$(basename "$0"): Xvfb did not start"; exit 1; }
  DISPLAY=:$(cat "$1/display")
  export DISPLAY
}

visible() {  # the first visible window of that exact title, waiting up to 10 s
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
