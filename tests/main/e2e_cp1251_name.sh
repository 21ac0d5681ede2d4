#!/usr/bin/env bash
# End to end: a task whose file name is not UTF-8 but CP1251 (as tasks copied
# from a Windows machine often are), on a virtual X server, driven through
# XTEST. The program is started with the file, as a double click on it
# starts it; the window names the file as CP1251 reads it, runs the task with
# F9 and saves it under its own name with Ctrl+S. Then the program is started
# without a file and the task is opened through the open dialog, which lists
# it, by typing its name.
# Usage: e2e_cp1251_name.sh PROGRAM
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

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip "Xvfb could not start: $(tail -n 3 "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

mkdir -p "$work/home" "$work/config" "$work/run" "$work/tasks"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORMTHEME

start() {
  "$program" "$@" >>"$work/program.log" 2>&1 &
  pid=$!
}
window() {
  timeout 20 xdotool search --sync --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1
}
ended() {
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after $1"
  wait "$pid" || fail "the program ended with status $? after $1"
  pid=
}
holds() {
  for _ in $(seq 200); do
    cmp -s "$1" "$2" && return 0
    sleep 0.05
  done
  echo "expected:"; od -c "$2"; echo "found:"; od -c "$1" 2>&1
  fail "$1 does not hold $3"
}
# A picture of a window (X window dump) for a person to look at, when
# DIVERE_SHOT_DIR is set.
shoot() {
  [ -n "${DIVERE_SHOT_DIR:-}" ] && command -v xwd >/dev/null || return 0
  xwd -silent -id "$1" -out "$DIVERE_SHOT_DIR/$2" 2>/dev/null || true
}

# "Задача.nma" in CP1251: a name that is not UTF-8.
task="$work/tasks/$(printf '\xc7\xe0\xe4\xe0\xf7\xe0').nma"
printf '\x00\0\0\0\x05\0\0\0aaa\r\n\x06\0\0\0a\tb\t\r\n' >"$task"

# 1. Started with the file, run, saved under its own name.
start "$task"
main=$(window "Нормальный алгорифм Дивере: .*/Задача.nma")
[ -n "$main" ] || fail "the window did not open the task named in CP1251 (or did not name it as CP1251 reads it)"
shoot "$main" e2e_cp1251_window.xwd
xdotool windowfocus --sync "$main"
xdotool key F9
box=$(window "Информация")
[ -n "$box" ] || fail "the run did not end with its message"
xdotool windowfocus --sync "$box"
xdotool key Return
xdotool windowfocus --sync "$main"
xdotool key ctrl+s
printf '\x00\0\0\0\x05\0\0\0bbb\r\n\x06\0\0\0a\tb\t\r\n' >"$work/expected"
holds "$task" "$work/expected" "the work string after the run"
[ "$(ls "$work/tasks")" = "$(basename "$task")" ] || fail "the save made another file: $(ls "$work/tasks")"
xdotool windowfocus --sync "$main"
xdotool key alt+F4
ended "Alt+F4 after the run"

# 2. Opened through the open dialog, which lists it under its CP1251 reading.
printf '\x00\0\0\0\x05\0\0\0abc\r\n\x06\0\0\0a\tb\t\r\n' >"$task"
start
main=$(window "Нормальные алгорифмы Дивере")
[ -n "$main" ] || fail "the main window did not appear"
xdotool windowfocus --sync "$main"
xdotool key ctrl+o
dialog=$(window "Загрузка задачи")
[ -n "$dialog" ] || fail "the open dialog did not appear"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$work/tasks"
xdotool key Return               # into the folder, where the task is the one file listed
sleep 1
shoot "$dialog" e2e_cp1251_open_dialog.xwd
xdotool key shift+Tab            # from the name field to the list
xdotool key Home Return
main=$(window "Нормальный алгорифм Дивере: .*/Задача.nma")
[ -n "$main" ] || fail "the open dialog did not open the task named in CP1251"
xdotool windowfocus --sync "$main"
xdotool key F9
box=$(window "Информация")
[ -n "$box" ] || fail "the run did not end with its message"
xdotool windowfocus --sync "$box"
xdotool key Return
xdotool windowfocus --sync "$main"
xdotool key ctrl+s
printf '\x00\0\0\0\x05\0\0\0bbc\r\n\x06\0\0\0a\tb\t\r\n' >"$work/expected"
holds "$task" "$work/expected" "the work string after the second run"
xdotool windowfocus --sync "$main"
xdotool key alt+F4
ended "Alt+F4 after the second run"
echo "PASSED"
