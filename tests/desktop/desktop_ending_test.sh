#!/usr/bin/env bash
# The game on a real X display under a window manager. Its credits box is a modal
# dialog of the main window; ended from outside while the box is open, the game
# must end within 2 seconds, with a status and a standard error that say why. So
# must the automatic player where the story cannot go on. Fullscreen comes and
# goes with F11 and Alt+Enter, and clicks still find the controls. Every window
# carries the game's icon.
#   desktop_ending_test.sh ORVAN4
# Exits 77 (skipped) where there is no virtual X server or window manager.
set -uo pipefail
orvan4=$1
for tool in Xvfb openbox xdotool xprop python3; do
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

# Starts the game with options "$@" and waits for its window. Sets `game` and `window`.
start_game() {
  SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work" "$orvan4" "$@" > "$work/out" 2> "$work/err" &
  game=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name 'ver1' 2> /dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "the game's window did not appear"
}
geometry() { xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p'; }

# Starts the game, waits for its window and opens the credits box with a click
# on "Ab.". Sets `game` and `window`.
start_with_credits_open() {
  start_game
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

# The icon the window manager shows, as its ARGB words, against icon.bmp beside the
# game, both written as "WIDTH HEIGHT 0xAARRGGBB..." on one line.
icon_of_window() {
  xprop -id "$1" -f _NET_WM_ICON 32x ' = $0+' _NET_WM_ICON | sed -n 's/^_NET_WM_ICON(CARDINAL) = //p' | tr -d ',' |
    python3 -c 'import sys; w = sys.stdin.read().split(); print(int(w[0], 16), int(w[1], 16), *w[2:])'
}
icon_file_as_words() {
  python3 - "$1" << 'EOF'
import struct, sys
b = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", b, 10)
width, height, _, bits = struct.unpack_from("<iiHH", b, 18)
colours = struct.unpack_from("<I", b, 46)[0] or 256
assert bits == 8 and height > 0, "an 8-bit bottom-up bitmap"
palette = [b[54 + 4 * i:54 + 4 * i + 3] for i in range(colours)]
stride = (width + 3) // 4 * 4
words = []
for y in range(height):
    row = offset + (height - 1 - y) * stride
    for x in range(width):
        blue, green, red = palette[b[row + x]]
        words.append("0xff%02x%02x%02x" % (red, green, blue))
print(width, height, *words)
EOF
}
echo "Both windows carry the icon beside the game, opaque:"
expected_icon=$(icon_file_as_words "$(dirname "$orvan4")/icon.bmp") || fail "cannot read icon.bmp"
for w in "$window" "$box"; do
  shown=$(icon_of_window "$w")
  echo "  window $w: ${shown%% 0x*} pixels"
  [ "$shown" = "$expected_icon" ] || fail "window $w's icon is not icon.bmp: $(head -c 100 <<< "$shown")"
done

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

echo "Fullscreen: F11 covers the screen, clicks still find START, F11 gives the old size back:"
start_game --scale 2 --trace "$work/fs.jsonl"
sleep 0.3
windowed=$(geometry)
[ "$windowed" = "602x528" ] || fail "the window is $windowed, not 602x528 at scale 2"
# Switches with key $1 and waits for the window to take size $2.
switch_to() {
  xdotool windowactivate --sync "$window" key "$1"
  for _ in $(seq 60); do [ "$(geometry)" = "$2" ] && return; sleep 0.05; done
  fail "after $1 the window is $(geometry), not $2"
}
switch_to F11 1280x1024
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "not in the desktop's fullscreen state"
# 1280 x 1024 holds the 301 x 264 picture three times, centred: START's middle
# (134, 232) shows at (188 + 3 * 134, 116 + 3 * 232).
xdotool mousemove $((188 + 3 * 134 + 1)) $((116 + 3 * 232 + 1)) click 1
for _ in $(seq 60); do grep -q '"ev":"button","control":"start_b"' "$work/fs.jsonl" && break; sleep 0.05; done
grep -q '"ev":"button","control":"start_b"' "$work/fs.jsonl" || fail "a click on START in fullscreen did not press it"
echo "  fullscreen 1280x1024, START pressed by a click at its scaled place"
switch_to alt+Return "$windowed"
switch_to F11 1280x1024
switch_to F11 "$windowed"
echo "  F11, Alt+Enter and F11 again switched back and forth: $windowed"
# START has the focus since its click: an Enter that reached the game would press it again.
[ "$(grep -c '"ev":"button","control":"start_b"' "$work/fs.jsonl")" -eq 1 ] || fail "the switching keys reached the game"
kill -TERM "$game"
wait "$game"
game=""
[ ! -s "$work/err" ] || fail "unexpected standard error: $(cat "$work/err")"

echo "--fullscreen starts so:"
start_game --fullscreen
for _ in $(seq 60); do [ "$(geometry)" = "1280x1024" ] && break; sleep 0.05; done
[ "$(geometry)" = "1280x1024" ] || fail "the window did not start fullscreen: $(geometry)"
echo "  $(geometry)"
kill -TERM "$game"
wait "$game"
game=""

echo "The automatic player on the window, where the first picture is missing:"
mkdir "$work/game"
cp "$orvan4" "$work/game/"
cp -r "$(dirname "$orvan4")/cg" "$(dirname "$orvan4")/dat" "$work/game/"
rm "$work/game/cg/kako1.bmp"
SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work" timeout 30 "$work/game/orvan4" --auto > "$work/out" 2> "$work/err"
status=$?
echo "  ended with status $status: $(cat "$work/err")"
[ "$status" -eq 1 ] || fail "status $status, not 1"
# The copy has no icon.bmp: that costs the windows their icon and says nothing.
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "standard error is not one line:
$(cat "$work/err")"
grep -q '^orvan4: the story cannot go on from "ＳＴＡＲＴボタン": Cannot open picture .*/cg/kako1.bmp: No such file or directory.$' \
  "$work/err" || fail "standard error does not say why"

echo "desktop endings: all checks passed"
