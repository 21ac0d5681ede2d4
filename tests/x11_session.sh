# Sourced by the tests that run the real program, or real dialogs, on a
# virtual X server of their own and drive them through the server's XTEST
# extension (xdotool without --window: Qt ignores synthetic key events sent
# to a window). Gives a work folder removed at exit, skipping (exit 77) and
# failing, the server on whatever display number is free, private settings
# and runtime folders, and the program's start, windows and end.

work=$(mktemp -d)
xvfb=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*"
  [ -s "$work/program.log" ] && { echo "--- program output"; cat "$work/program.log"; }
  exit 1
}

# Skips unless every tool named is installed.
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
  done
}

# Starts the X server, sets DISPLAY, and keeps settings and runtime files
# in the work folder; skips where no server can start.
start_x_server() {
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || skip "Xvfb could not start: $(tail -n 3 "$work/xvfb.log")"
  mkdir -p "$work/home" "$work/config" "$work/run"
  chmod 700 "$work/run"
  export DISPLAY=":$(head -n 1 "$work/display")"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
}

# Starts the program with the given arguments.
start() {
  "$program" "$@" >>"$work/program.log" 2>&1 &
  pid=$!
}
# The visible window of the program whose title matches, once it is there.
window() {
  timeout 20 xdotool search --sync --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1
}
# Clicks at (x, y) of a window.
click() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click 1
}
# Waits until the program has ended; its exit status must be 0.
ended() {
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after $1"
  wait "$pid" || fail "the program ended with status $? after $1"
  pid=
}
# Waits until a file holds what `expected` holds.
holds() {
  for _ in $(seq 200); do
    cmp -s "$1" "$2" && return 0
    sleep 0.05
  done
  echo "expected:"; od -c "$2"; echo "found:"; od -c "$1" 2>&1
  fail "$1 does not hold $3"
}
