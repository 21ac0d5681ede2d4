#!/usr/bin/env bash
# End to end: a task whose file name is not UTF-8 but CP1251 (as tasks copied
# from a Windows machine often are), on a virtual X server, driven through
# XTEST. The program is started with the file, as a double click on it
# starts it; the window names the file as CP1251 reads it, runs the task with
# F9 and saves it under its own name with Ctrl+S. Then, after Ctrl+N, the task
# is opened again through the open dialog, which lists it: Enter on it in the
# list.
# Usage: e2e_cp1251_name.sh PROGRAM
# Exit 77 (skipped) where no X server can be started.
set -u
program=$1

. "$(dirname "$0")/../x11_session.sh"
need Xvfb xdotool
start_x_server
mkdir -p "$work/tasks"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORMTHEME

# A picture of a window (X window dump) for a person to look at, when
# DIVERE_SHOT_DIR is set.
shoot() {
  [ -n "${DIVERE_SHOT_DIR:-}" ] && command -v xwd >/dev/null || return 0
  xwd -silent -id "$1" -out "$DIVERE_SHOT_DIR/$2" 2>/dev/null || true
}

# F9 in the main window, the box that ends the run closed, then Ctrl+S.
run_and_save() {
  xdotool windowfocus --sync "$main"
  xdotool key F9
  box=$(window "Информация")
  [ -n "$box" ] || fail "the run did not end with its message"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+s
}

# "Задача.nma" in CP1251: a name that is not UTF-8.
task="$work/tasks/$(printf '\xc7\xe0\xe4\xe0\xf7\xe0').nma"
printf '\x00\0\0\0\x05\0\0\0aaa\r\n\x06\0\0\0a\tb\t\r\n' >"$task"

# 1. Started with the file, run, saved under its own name.
start "$task"
main=$(window "Нормальный алгорифм Дивере: .*/Задача.nma")
[ -n "$main" ] || fail "the window did not open the task named in CP1251 (or did not name it as CP1251 reads it)"
shoot "$main" e2e_cp1251_window.xwd
run_and_save
printf '\x00\0\0\0\x05\0\0\0bbb\r\n\x06\0\0\0a\tb\t\r\n' >"$work/expected"
holds "$task" "$work/expected" "the work string after the run"
[ "$(ls "$work/tasks")" = "$(basename "$task")" ] || fail "the save made another file: $(ls "$work/tasks")"

# 2. A new task, then the file opened again through the open dialog, which
# starts in the task's folder and lists it under its CP1251 reading.
printf '\x00\0\0\0\x05\0\0\0abc\r\n\x06\0\0\0a\tb\t\r\n' >"$task"
xdotool windowfocus --sync "$main"
xdotool key ctrl+n
main=$(window "^Нормальный алгорифм Дивере$")
[ -n "$main" ] || fail "Ctrl+N did not start a new task"
xdotool windowfocus --sync "$main"
xdotool key ctrl+o
dialog=$(window "Загрузка задачи")
[ -n "$dialog" ] || fail "the open dialog did not appear"
xdotool windowfocus --sync "$dialog"
shoot "$dialog" e2e_cp1251_open_dialog.xwd
xdotool key shift+Tab            # from the name field to the list, where the task is the one file
xdotool key Home Return
main=$(window "Нормальный алгорифм Дивере: .*/Задача.nma")
[ -n "$main" ] || fail "the open dialog did not open the task named in CP1251"
run_and_save
printf '\x00\0\0\0\x05\0\0\0bbc\r\n\x06\0\0\0a\tb\t\r\n' >"$work/expected"
holds "$task" "$work/expected" "the work string after the second run"
xdotool windowfocus --sync "$main"
xdotool key alt+F4
ended "Alt+F4 after the second run"
echo "PASSED"
