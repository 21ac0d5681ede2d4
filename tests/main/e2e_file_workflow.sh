#!/usr/bin/env bash
# End to end: the real program on a virtual X server, driven as a user drives
# it, through the X server's XTEST extension (keys sent to a window as
# synthetic events would be ignored by Qt). Type a condition, a work string
# and a substitution, save with Ctrl+S through the real save dialog, start the
# program again with that file, run it with F9, save, and check the file's
# bytes and the window's title.
# Usage: e2e_file_workflow.sh PROGRAM
# Exit 77 (skipped) where no X server can be started.
set -u
program=$1

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*"
  [ -s "$work/program.log" ] && { echo "--- program output"; cat "$work/program.log"; }
  exit 1
}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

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

# A display of our own, whatever number is free.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb could not start: $(tail -n 3 "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

# The program's settings and runtime files stay in the temporary folder.
mkdir -p "$work/home" "$work/config" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORMTHEME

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

task="$work/task.nma"

# 1. A new task, typed in, saved through the real save dialog.
start
main=$(window "Нормальные алгорифмы Дивере")
[ -n "$main" ] || fail "the main window did not appear"
xdotool windowfocus --sync "$main"
click "$main" 400 130            # the condition
xdotool type --delay 20 "line1"
xdotool key Return
xdotool type --delay 20 "line2"
click "$main" 400 217            # the work string
xdotool key ctrl+a
xdotool type --delay 20 "aaa"
click "$main" 140 304            # the pattern cell of row 1
xdotool type --delay 20 "a"
xdotool key Return               # on to the replacement
xdotool type --delay 20 "b"
xdotool key Return
xdotool key ctrl+s
dialog=$(window "Сохранение задачи")
[ -n "$dialog" ] || fail "the save dialog did not appear"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "${task%.nma}"   # without the extension: the dialog adds ".nma"
xdotool key Return
printf '\x0c\0\0\0line1\r\nline2\x05\0\0\0aaa\r\n\x06\0\0\0a\tb\t\r\n' >"$work/expected1"
holds "$task" "$work/expected1" "the typed task"
[ -n "$(window "Нормальный алгорифм Дивере: .*task.nma")" ] || fail "the title does not name the saved file"
# Without a window manager the keyboard focus does not return by itself
# from a closed dialog.
xdotool windowfocus --sync "$main"
xdotool key alt+F4
ended "Alt+F4 on a saved task"

# 2. Started with the file, as a double click in a file manager starts it; run with F9.
start "$task"
main=$(window "Нормальный алгорифм Дивере: .*task.nma")
[ -n "$main" ] || fail "the window did not open the task named on the command line"
xdotool windowfocus --sync "$main"
xdotool key F9
box=$(window "Информация")
[ -n "$box" ] || fail "the run did not end with its message"
xdotool windowfocus --sync "$box"
xdotool key Return
xdotool windowfocus --sync "$main"
xdotool key ctrl+s               # saved under its own name, without a dialog
printf '\x0c\0\0\0line1\r\nline2\x05\0\0\0bbb\r\n\x06\0\0\0a\tb\t\r\n' >"$work/expected2"
holds "$task" "$work/expected2" "the work string after the run"
xdotool windowfocus --sync "$main"
xdotool key alt+F4
ended "Alt+F4 after the run"
echo "PASSED"
