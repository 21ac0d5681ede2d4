#!/usr/bin/env bash
# End to end: where the windows go on a real X server with a window manager
# (openbox), which draws a frame around each window. On each screen size and
# scale below, every window's frame lies inside the screen; where the
# designed sizes and places fit, the frames have them: the main window
# 874 x 640 centred, the protocol window 551 x 351 at (641, 190), the help
# window 772 x 496 centred, the about box centred around its client area of
# 421 x 343.
# Usage: e2e_window_places.sh PROGRAM
# Exit 77 (skipped) where no X server or no window manager can be started.
set -u
program=$1

skip() {
  echo "SKIPPED: $*"
  exit 77
}
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

for tool in Xvfb xdotool openbox xwininfo xprop; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d)
xvfb=
wm=
pid=
stop_all() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  pid= wm= xvfb=
}
trap 'stop_all; rm -rf "$work"' EXIT

mkdir -p "$work/home" "$work/config" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR QT_AUTO_SCREEN_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

# An X server of the given size on a free display, with openbox managing it.
start_screen() {
  rm -f "$work/display"
  Xvfb -displayfd 5 -screen 0 "$1x$2x24" -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || skip "Xvfb could not start: $(tail -n 3 "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  skip "openbox could not start: $(tail -n 3 "$work/openbox.log")"
}

# The visible window of the program whose title matches, once it is there.
window() {
  timeout 20 xdotool search --sync --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n 1
}

# The frame of a window in screen pixels: "X Y WIDTH HEIGHT", from its client
# area and the frame extents the window manager gives it.
frame_of() {
  local info ext x y w h l r t b
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$ext" ] || return 1
  IFS=, read -r l r t b <<<"$ext"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# The client area's size: "WIDTH HEIGHT".
client_of() {
  xwininfo -id "$1" 2>/dev/null | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w, h}'
}

# frame_fault FRAME SCREEN_W SCREEN_H [EXPECTED_FRAME]: what is wrong with
# the frame, or nothing: it must lie inside the screen, and equal the
# expected one when given ("X Y W H"; a "-" in place of X or Y: centred on
# the screen, within a pixel; a "*" in place of W or H: any size).
frame_fault() {
  local frame=$1 sw=$2 sh=$3 expected=${4:-}
  local x y w h ex ey ew eh
  read -r x y w h <<<"$frame"
  if [ -z "$frame" ] || [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$sw" ] || [ $((y + h)) -gt "$sh" ]; then
    echo "frame '$frame' is not inside the screen ${sw}x${sh}"
    return
  fi
  [ -n "$expected" ] || return 0
  read -r ex ey ew eh <<<"$expected"
  [ "$ew" = '*' ] && ew=$w
  [ "$eh" = '*' ] && eh=$h
  [ "$ex" = - ] && ex=$(((sw - w) / 2))
  [ "$ey" = - ] && ey=$(((sh - h) / 2))
  local dx=$((x - ex)) dy=$((y - ey))
  if [ "$w" -ne "$ew" ] || [ "$h" -ne "$eh" ] || [ "${dx#-}" -gt 1 ] || [ "${dy#-}" -gt 1 ]; then
    echo "frame ${w}x${h} at ($x, $y), expected ${ew}x${eh} at ($ex, $ey)"
  fi
}

# check NAME WINDOW SCREEN_W SCREEN_H [EXPECTED_FRAME]: the window's frame
# is right once it has settled. The program places a window again when its
# frame becomes known, which on a busy machine can take a while: a frame
# counts as settled when it is right, or when it has stayed the same for
# two seconds, or after fifteen.
check() {
  local name=$1 window=$2 sw=$3 sh=$4 expected=${5:-}
  local frame= last= still=0 fault x y w h
  for _ in $(seq 60); do
    sleep 0.25
    frame=$(frame_of "$window") || continue
    fault=$(frame_fault "$frame" "$sw" "$sh" "$expected")
    [ -z "$fault" ] && break
    if [ "$frame" = "$last" ]; then still=$((still + 1)); else still=0; fi
    [ "$still" -ge 8 ] && break
    last=$frame
  done
  read -r x y w h <<<"$frame"
  echo "  $name: frame ${w}x${h} at ($x, $y)"
  fault=$(frame_fault "$frame" "$sw" "$sh" "$expected")
  [ -z "$fault" ] || fail "$name: $fault"
}

# One screen: the program's windows opened one after the other and checked.
# screen W H SCALE DESIGNED: DESIGNED is "yes" where the designed sizes fit.
screen() {
  local sw=$1 sh=$2 scale=$3 designed=$4
  echo "screen ${sw}x${sh}, scale $scale"
  start_screen "$sw" "$sh"
  if [ "$scale" != 1 ]; then export QT_SCALE_FACTOR=$scale; else unset QT_SCALE_FACTOR; fi
  "$program" >>"$work/program.log" 2>&1 &
  pid=$!
  # The frames expected where the designed sizes fit; otherwise only inside.
  local main protocol about help expect_main= expect_protocol= expect_help=
  if [ "$designed" = yes ]; then
    expect_main="- - 874 640"
    # Too wide for its designed place, the protocol window moves left to the screen's edge.
    expect_protocol="$((sw >= 641 + 551 ? 641 : sw - 551)) 190 551 351"
    expect_help="- - 772 496"
  fi
  main=$(window "Нормальные алгорифмы Дивере")
  [ -n "$main" ] || { fail "the main window did not appear"; stop_all; return; }
  check "main window" "$main" "$sw" "$sh" "$expect_main"

  xdotool windowactivate --sync "$main" key ctrl+p
  protocol=$(window "Протокол замен")
  if [ -z "$protocol" ]; then
    fail "the protocol window did not appear"
  else
    check "protocol window" "$protocol" "$sw" "$sh" "$expect_protocol"
  fi

  # The about box is centred around its fixed client area.
  xdotool windowactivate --sync "$main" key ctrl+F1
  about=$(window "О программе")
  if [ -z "$about" ]; then
    fail "the about box did not appear"
  else
    local cw ch
    check "about box" "$about" "$sw" "$sh" "$([ "$designed" = yes ] && echo '- - * *')"
    read -r cw ch <<<"$(client_of "$about")"
    [ "$designed" != yes ] || [ "$cw $ch" = "421 343" ] || fail "about box: client area ${cw}x${ch}, expected 421x343"
    xdotool key Escape
  fi

  xdotool windowactivate --sync "$main" key F1
  help=$(window "Справка")
  if [ -z "$help" ]; then
    fail "the help window did not appear"
  else
    check "help window" "$help" "$sw" "$sh" "$expect_help"
  fi
  xdotool key Escape
  stop_all
}

screen 1024 768 1 yes
screen 1280 1024 1 yes
screen 1920 1080 2 no
screen 1024 768 2 no

if [ "$failures" -gt 0 ]; then
  echo "--- program output"
  cat "$work/program.log"
  exit 1
fi
echo "PASSED"
