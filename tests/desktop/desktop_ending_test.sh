#!/usr/bin/env bash
# The game on a real X display under a window manager. Its credits box is a modal
# dialog of the main window; ended from outside while the box is open, the game
# must end within 2 seconds, with a status and a standard error that say why.
#   desktop_ending_test.sh ORVAN4
# Exits 77 (skipped) where there is no virtual X server or window manager.
set -uo pipefail
orvan4=$1
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
here=$(cd "$(dirname "$0")" && pwd)
# In a sanitizer build, what system libraries keep till the end is not ours to report.
export LSAN_OPTIONS="suppressions=$here/../sanitizer/leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d)
server=""
wm=""
game=""
cleanup() {
  for pid in $game $wm $server; do kill "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Our own server on a display number it picks as free.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
openbox > "$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && break
  sleep 0.05
done

# Starts the game, waits for its window and opens the credits box with a click
# on "Ab.". Sets `game` and `window`.
start_with_credits_open() {
  SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work" "$orvan4" > "$work/out" 2> "$work/err" &
  game=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name 'ver1' 2> /dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "the game's window did not appear"
  sleep 0.3  # the first frames
  local width
  width=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
  local scale=$(( width / 301 ))
  # "Ab." lies at 272..301 x 204..261 of the 301 x 264 window. A click that
  # arrives before the window takes input is tried again.
  for _ in 1 2 3; do
    xdotool mousemove --window "$window" $(( 286 * scale )) $(( 232 * scale )) click 1
    for _ in $(seq 40); do
      [ "$(xdotool search --onlyvisible --pid "$game" 2> /dev/null | wc -l)" -ge 2 ] && return
      sleep 0.05
    done
  done
  fail "the credits box did not open"
}

# Waits for the game to end, at most 2 seconds after `since`; sets `status`.
wait_for_end() {
  local since=$1
  ( sleep 2.5; kill -KILL "$game" 2> /dev/null ) &
  local watchdog=$!
  wait "$game"
  status=$?
  local took=$(( $(now_ms) - since ))
  kill "$watchdog" 2> /dev/null
  wait "$watchdog" 2> /dev/null
  game=""
  echo "  ended after $took ms with status $status"
  [ "$took" -le 2000 ] || fail "the game took $took ms to end"
}

echo "The credits box is a modal dialog of the main window:"
start_with_credits_open
box=$(xdotool search --onlyvisible --pid "$game" | grep -vx "$window" | head -n 1)
props=$(xprop -id "$box" _NET_WM_WINDOW_TYPE _NET_WM_STATE WM_TRANSIENT_FOR _MOTIF_WM_HINTS)
echo "$props" | sed 's/^/  /'
grep -q "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG" <<< "$props" || fail "the box is not a dialog"
grep -q "_NET_WM_STATE(ATOM) = .*_NET_WM_STATE_MODAL" <<< "$props" || fail "the box is not modal"
[ "$(printf '%d' "$(sed -n 's/.*WM_TRANSIENT_FOR.*# //p' <<< "$props")")" -eq "$window" ] ||
  fail "the box does not stand for the main window"
# Motif hints: functions and decorations given, neither minimise (8, 32) nor maximise (16, 64).
hints=$(sed -n 's/.*_MOTIF_WM_HINTS) = //p' <<< "$props")
IFS=', ' read -r flags functions decorations _ <<< "$hints"
(( (flags & 3) == 3 && (functions & (8 | 16)) == 0 && (decorations & (32 | 64)) == 0 )) ||
  fail "the box's frame may minimise or maximise: $hints"

echo "The main window destroyed by another program while the credits box is open:"
since=$(now_ms)
xdotool windowclose "$window"
wait_for_end "$since"
[ "$status" -ne 0 ] && [ "$status" -lt 128 ] || fail "status $status, not an error status of the game's own"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "standard error is not one line:
$(cat "$work/err")"
grep -q "destroyed" "$work/err" || fail "standard error does not say why: $(cat "$work/err")"

echo "SIGTERM while the credits box is open:"
start_with_credits_open
since=$(now_ms)
kill -TERM "$game"
wait_for_end "$since"
[ "$status" -eq 143 ] || fail "status $status, not 128 + SIGTERM"
[ ! -s "$work/err" ] || fail "unexpected standard error: $(cat "$work/err")"

echo "desktop endings: all checks passed"
