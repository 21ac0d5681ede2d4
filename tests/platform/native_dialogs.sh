#!/usr/bin/env bash
# The dialogs' tests under a desktop's native file dialogs: GTK's, through
# Qt's GTK platform theme, on a virtual X server of our own.
# Usage: native_dialogs.sh TEST_PROGRAM
# Exit 77 (skipped) where the theme is not installed or no X server can start.
set -u
program=$1

. "$(dirname "$0")/../x11_session.sh"

plugins=$(qtpaths6 --plugin-dir 2>/dev/null || qtpaths --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[ -e "$plugins/platformthemes/libqgtk3.so" ] ||
  skip "Qt's GTK platform theme is not installed (qt6-gtk-platformtheme; scripts/install-deps.sh installs it)"
need Xvfb xdotool
start_x_server
# GTK and GLib keep allocations for the life of the process; under the leak
# checker they are passed over, beside what the project's list passes over.
supp="$work/lsan.supp"
case "${LSAN_OPTIONS:-}" in
  *suppressions=*) listed=${LSAN_OPTIONS##*suppressions=} && cat "${listed%%:*}" >"$supp" 2>/dev/null ;;
esac
printf 'leak:%s\n' libglib-2.0.so libgobject-2.0.so libgio-2.0.so libgtk-3.so libgdk-3.so >>"$supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$supp"
export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 DIVERE_NATIVE_DIALOGS=1 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
"$program" --gtest_filter='NativeDialogs.*' --gtest_brief=1 2>&1 | tee "$work/out" | grep -v '^Gtk-Message'
status=${PIPESTATUS[0]}
grep -q '\[  PASSED  \] 1 test' "$work/out" || exit 1
exit "$status"
