#!/usr/bin/env bash
# The dialogs' tests under a desktop's native file dialogs: GTK's, through
# Qt's GTK platform theme, on a virtual X server of our own.
# Usage: native_dialogs.sh TEST_PROGRAM
# Exit 77 (skipped) where the theme is not installed or no X server can start.
set -u
program=$1

skip() {
  echo "SKIPPED: $*"
  exit 77
}

plugins=$(qtpaths6 --plugin-dir 2>/dev/null || qtpaths --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[ -e "$plugins/platformthemes/libqgtk3.so" ] ||
  skip "Qt's GTK platform theme is not installed (qt6-gtk-platformtheme; scripts/install-deps.sh installs it)"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d)
xvfb=
cleanup() {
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

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export DISPLAY=":$(head -n 1 "$work/display")" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 DIVERE_NATIVE_DIALOGS=1 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
"$program" --gtest_filter='NativeDialogs.*' --gtest_brief=1 2>&1 | tee "$work/out" | grep -v '^Gtk-Message'
status=${PIPESTATUS[0]}
grep -q '\[  PASSED  \] 1 test' "$work/out" || exit 1
exit "$status"
