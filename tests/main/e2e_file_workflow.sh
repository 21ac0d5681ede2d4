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

. "$(dirname "$0")/../x11_session.sh"
need Xvfb xdotool
start_x_server
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORMTHEME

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
