#!/usr/bin/env bash
# The game on a real X display, as a player meets it: a private Xvfb with openbox
# managing the windows, the real SDL backend, real X input, and every sample the
# audio device played, recorded by SDL's disk audio driver.
#
#   desktop_test.sh MODE ORVAN4 STORY_AUDIO
#
#   story       the whole story twice with --auto
#   slow-audio  the whole story once more with a slow audio callback
#   real-input  START pressed with real mouse clicks, boxes closed with Return
#               and with a click on their OK button
#
# Each story run waits for the trace to show START disabled (the story's end),
# checks that the window stays open, closes it as its close box does, and checks:
# exit status 0, nothing on standard error, the same presses, boxes, captions and
# sounds as the headless --auto run, and (through STORY_AUDIO) silence at the
# title, the cues and clicks heard (each when its channel's queue reaches it), and
# the music heard. (Sound goes on after the end: the fights' cues queue up and
# play for a good while.)
# Every check runs and is reported; the status is 1 if any failed, 77 (skipped)
# when the X tools are missing. KEEP_DESKTOP_TEST=1 keeps the work folder.
set -uo pipefail
mode=$1 orvan4=$2 story_audio=$3
media=$(dirname "$orvan4")/dat

for tool in Xvfb openbox xdotool wmctrl; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done

# The device the game opens under the disk driver: one output, float samples,
# stereo, 44100 Hz. The disk driver writes them raw, as the callback made them.
audio_format=(--format f32 --channels 2 --rate 44100)
scale=2
story_end='"ev":"enabled","control":"start_b","value":false'

work=$(mktemp -d)
started=()  # processes this test started, ended by id when it is over
cleanup() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do kill "${started[i]}" 2>/dev/null; done
  wait 2>/dev/null
  if [ -n "${KEEP_DESKTOP_TEST:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }
# Lines of file $2 that contain $1.
count() {
  local n
  n=$(grep -c -F -e "$1" "$2" 2>/dev/null)
  echo "${n:-0}"
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# A display of our own: Xvfb picks a free number and tells it through a pipe.
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  started+=($!)
  wait_for 10 test -s "$work/display" || { echo "FAIL Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  started+=($!)
  wait_for 10 wmctrl -m >/dev/null 2>&1 || { echo "FAIL openbox did not start: $(cat "$work/openbox.log")"; exit 1; }
}

# The story as a player follows it, without times: presses, boxes, captions,
# sounds, music chosen, START disabled. (The years counter and the title picture
# depend on time and chance, so they stay out.)
story_of() {
  grep -E '"ev":"(button|box|box_closed|caption|cue|click|enabled)"|"ev":"music","name"' "$1" | sed -E 's/^\{"t":[0-9]+,//'
}

# Standard error without the disk driver's own notice, which SDL prints because
# the test chose that driver.
game_stderr() {
  grep -v -x -F -e 'CRITICAL: You are using the SDL disk i/o audio driver!' \
    -e "CRITICAL:  Writing to file [$2]." "$1"
}

# start_game NAME [VAR=VALUE...] -- ARGS...: the game with its audio recorded, its
# trace written and both watched. Sets game and watcher.
start_game() {
  local name=$1
  shift
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  "$story_audio" watch "$work/$name.raw" "$work/$name.jsonl" "$work/$name.watch" &
  watcher=$!
  started+=($watcher)
  env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.raw" "${vars[@]}" \
    "$orvan4" --scale $scale --trace "$work/$name.jsonl" "$@" 2>"$work/$name.err" &
  game=$!
  started+=($game)
}

# The main window is the game's one whose title has "ver1" in it (the Japanese
# part of the title cannot be matched).
game_window() { xdotool search --all --onlyvisible --pid "$game" --name 'ver1' 2>/dev/null | head -n 1; }
has_window() { [ -n "$(game_window)" ]; }
game_gone() { ! kill -0 "$game" 2>/dev/null; }
watcher_gone() { ! kill -0 "$watcher" 2>/dev/null; }

# Closes the main window as its close box does (the window manager sends
# WM_DELETE_WINDOW), then checks how the game ended: status, stderr, trace.
close_and_check_exit() {
  local name=$1 main
  main=$(game_window)
  if [ -z "$main" ]; then
    fail "$name: no main window to close"
  else
    wmctrl -i -c "$main"
  fi
  if ! wait_for 20 game_gone; then
    fail "$name: still running 20 s after its window was asked to close"
    kill "$game"
  fi
  wait "$game"
  local status=$?
  ((status == 0)) && pass "$name: exit status 0" || fail "$name: exit status $status"
  if game_stderr "$work/$name.err" "$work/$name.raw" >"$work/$name.stderr"; then
    fail "$name: standard error is not empty:"
    sed 's/^/       /' "$work/$name.stderr" | head -n 20
  else
    pass "$name: nothing on standard error"
  fi
  tail -n 1 "$work/$name.jsonl" | grep -q -x '{"t":[0-9]*,"ev":"exit"}' &&
    pass "$name: the trace ends with exit" || fail "$name: the trace does not end with exit"
  wait_for 5 watcher_gone || kill "$watcher"
}

judge_audio() {
  local name=$1
  if "$story_audio" judge "${audio_format[@]}" --media "$media" \
    "$work/$name.raw" "$work/$name.jsonl" "$work/$name.watch" >"$work/$name.audio"; then
    pass "$name: audio"
  else
    fail "$name: audio"
  fi
  sed 's/^/       /' "$work/$name.audio"
}

# run_story NAME [VAR=VALUE...]: the whole story with --auto.
run_story() {
  local name=$1
  shift
  echo "== $name: the story with --auto ${*:-}"
  start_game "$name" "$@" -- --auto
  local deadline=$((SECONDS + 150))
  until grep -q -F "$story_end" "$work/$name.jsonl" 2>/dev/null; do
    kill -0 "$game" 2>/dev/null || break
    ((SECONDS < deadline)) || break
    sleep 0.5
  done
  if grep -q -F "$story_end" "$work/$name.jsonl"; then
    pass "$name: the story reached its end after $(count '"control":"start_b"}' "$work/$name.jsonl") presses"
  else
    fail "$name: the story did not reach its end; last events:"
    tail -n 3 "$work/$name.jsonl" 2>/dev/null | sed 's/^/       /'
  fi
  if kill -0 "$game" 2>/dev/null; then
    # The player leaves the window to us at the end: it must still be there.
    sleep 2
    [ -n "$(game_window)" ] && pass "$name: the window stays open at the end" ||
      fail "$name: the window did not stay open at the end"
    close_and_check_exit "$name"
  else
    wait "$game"
    fail "$name: the game ended by itself with status $?; standard error:"
    game_stderr "$work/$name.err" "$work/$name.raw" | sed 's/^/       /' | head -n 20
  fi
  if diff <(story_of "$work/headless.jsonl") <(story_of "$work/$name.jsonl") >"$work/$name.diff"; then
    pass "$name: the same story as the headless run"
  else
    fail "$name: not the story of the headless run (headless <, window >):"
    head -n 6 "$work/$name.diff" | sed 's/^/       /'
  fi
  judge_audio "$name"
}

# Presses START with a real mouse click in the middle of it (the control lies at
# 0,204-269,261 in the window's own pixels).
click_start() { xdotool mousemove --window "$main" $((134 * scale + scale / 2)) $((232 * scale + scale / 2)) click 1; }

# The open box: the game's visible window that is not the main one. Sets box.
find_box() {
  local w
  box=""
  for w in $(xdotool search --onlyvisible --pid "$game" 2>/dev/null); do
    [ "$w" != "$main" ] && [ "$w" != "${1:-}" ] && box=$w && return 0
  done
  return 1
}

# more_than N TEXT: the trace has more than N lines containing TEXT.
more_than() { (($(count "$2" "$trace") > $1)); }
no_box() { ! find_box; }
# A press has been taken (or a box has opened, which ends the pressing).
press_taken() { (($(count '"control":"start_b"}' "$trace") > before)) || grep -q -F '"ev":"box"' "$trace"; }

# Lines containing these strings appear in this order after line $1 of the trace.
in_order_after() {
  local from=$1 want line
  shift
  for want in "$@"; do
    line=$(awk -v from="$from" -v want="$want" 'NR > from && index($0, want) { print NR; exit }' "$trace")
    [ -n "$line" ] || return 1
    from=$line
  done
}
line_of_last() { grep -n -F -e "$1" "$trace" | tail -n 1 | cut -d: -f1; }

run_real_input() {
  local name=input
  trace=$work/$name.jsonl
  echo "== $name: real clicks and keys"
  start_game "$name" --
  main=""
  wait_for 20 has_window && main=$(game_window)
  [ -n "$main" ] || { fail "$name: no window appeared"; return; }
  wait_for 10 grep -q -F '"ev":"paint","window":"Form1"' "$trace" || fail "$name: the window was never painted"
  sleep 1.5  # the title, which must stay silent

  # START with real clicks, each once the one before it has been taken, until the
  # first box opens (the ninth press).
  local presses=0
  before=0
  while ! grep -q -F '"ev":"box"' "$trace" && ((presses < 15)); do
    before=$(count '"control":"start_b"}' "$trace")
    click_start
    presses=$((presses + 1))
    wait_for 15 press_taken || break
    sleep 0.3
  done
  if grep -q -F '"text":"長い時が過ぎ去った"' "$trace"; then
    pass "$name: $presses real clicks on START reached the first box"
  else
    fail "$name: $presses real clicks on START did not open the first box"
    close_and_check_exit "$name"
    return
  fi

  # The first box closes with Return, typed on the keyboard into the box.
  wait_for 10 find_box || fail "$name: no box window appeared"
  local first=$box
  timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key Return
  if wait_for 10 more_than 0 '"ev":"box_closed"' &&
    wait_for 10 in_order_after 0 '"text":"長い時が過ぎ去った"' '"ev":"box_closed"' '"text":"果てしなき流れの果てに"'; then
    pass "$name: Return closed the box and the story went on"
  else
    fail "$name: Return did not close the box, or the story did not go on"
  fi

  # The next press opens a conversation; its first box closes with a click on OK,
  # which sits centred, its middle 21.5 pixels above the box's bottom edge.
  local closed
  closed=$(count '"ev":"box_closed"' "$trace")
  wait_for 10 no_box || true
  sleep 0.3
  click_start
  if ! wait_for 10 grep -q -F 'オルヴァン、見てよ！星がきれいだよ' "$trace"; then
    # On a loaded machine (the sanitizer build beside other tests) the form may
    # still be disabled behind the closing box when the click comes, and a
    # disabled window drops it, as it would a person's: a person clicks again.
    echo "note $name: START clicked again"
    click_start
    wait_for 10 grep -q -F 'オルヴァン、見てよ！星がきれいだよ' "$trace" || fail "$name: START did not open the next box"
  fi
  if wait_for 10 find_box "$first"; then
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 43 * scale / 2)) click 1
  else
    fail "$name: no window for the second box"
  fi
  if wait_for 10 more_than "$closed" '"ev":"box_closed"' &&
    wait_for 10 in_order_after "$(line_of_last 'オルヴァン、見てよ！星がきれいだよ')" '"ev":"box_closed"' 'お前は何も分かっていないな'; then
    pass "$name: a click on OK closed the box and the story went on"
  else
    fail "$name: a click on OK did not close the box, or the story did not go on"
  fi

  # The rest of the conversation, box by box with Return, to the next scene.
  local previous=$box rounds=0
  while ! grep -q -F '"caption","control":"start_b","text":"宇宙"' "$trace" && ((rounds < 12)); do
    rounds=$((rounds + 1))
    closed=$(count '"ev":"box_closed"' "$trace")
    wait_for 10 find_box "$previous" || break
    timeout 5 xdotool windowactivate --sync "$box" >/dev/null 2>&1
    xdotool key Return
    wait_for 10 more_than "$closed" '"ev":"box_closed"' || break
    previous=$box
    sleep 0.3
  done
  grep -q -F '"caption","control":"start_b","text":"宇宙"' "$trace" &&
    pass "$name: the conversation was read to its end with Return" ||
    fail "$name: the conversation did not reach its end"
  sleep 1
  close_and_check_exit "$name"
  judge_audio "$name"
}

start_display
echo "display $DISPLAY"
case $mode in
  story | slow-audio)
    "$orvan4" --headless --auto --trace "$work/headless.jsonl" || fail "the headless run failed"
    if [ "$mode" = story ]; then
      run_story first
      run_story second
    else
      # Each callback takes 5 ms longer, as on a loaded machine: the device falls
      # behind the wall clock, and nothing may be lost or garbled for it.
      run_story slow ORVAN_AUDIO_SLOW_CALLBACK_MS=5
    fi
    ;;
  real-input) run_real_input ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
echo "$mode: $failures checks failed"
((failures == 0))
