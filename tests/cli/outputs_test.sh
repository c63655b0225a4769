#!/usr/bin/env bash
# What cannot be done is said, and never reported as success: output to a full
# disk or a closed standard output, a script that is no regular file or whose
# numbers are out of range, and a desktop start without any display.
#   outputs_test.sh ORVAN4
set -uo pipefail
orvan4=$1
wavemix=$(dirname "$orvan4")/wavemix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# expect STATUS MESSAGE-PATTERN COMMAND...: the command ends with STATUS, and its
# standard error holds a line matching MESSAGE-PATTERN (nothing, for "").
expect() {
  local want=$1 said=$2 status=0
  shift 2
  timeout 30 "$@" 2> "$work/err" || status=$?
  [ "$status" -eq "$want" ] || { fail "$*: status $status, not $want ($(head -c 300 "$work/err"))"; return; }
  if [ -n "$said" ]; then grep -qE "$said" "$work/err" || fail "$*: said $(head -c 300 "$work/err")"; fi
}

printf 'wait 100\n' > "$work/short.txt"
# Output that is lost.
expect 1 '^orvan4: cannot write to standard output$' sh -c "\"$orvan4\" --help > /dev/full"
expect 1 '^orvan4: cannot write to standard output$' sh -c "\"$orvan4\" --version > /dev/full"
expect 1 '^orvan4: cannot write to standard output$' sh -c "\"$orvan4\" --check > /dev/full"
expect 1 '^orvan4: the trace could not be written to "/dev/full" \(No space left on device\)$' \
  "$orvan4" --headless --script "$work/short.txt" --trace /dev/full
expect 1 '^orvan4: the trace could not be written to standard output \(No space left on device\)$' \
  sh -c "\"$orvan4\" --headless --script \"$work/short.txt\" --trace - > /dev/full"
expect 1 '^orvan4: the trace could not be written to standard output' \
  sh -c "\"$orvan4\" --headless --script \"$work/short.txt\" --trace - >&-"
expect 0 '' "$orvan4" --headless --script "$work/short.txt" --trace "$work/trace.jsonl"
if [ -x "$wavemix" ]; then
  expect 1 '^wavemix: cannot write to standard output$' sh -c "\"$wavemix\" --help > /dev/full"
  expect 1 '^wavemix: cannot write to standard output$' sh -c "SDL_AUDIODRIVER=dummy \"$wavemix\" info > /dev/full"
fi

# Scripts: only a regular file, and numbers in their range, named by their line.
mkdir "$work/folder"
expect 2 '^orvan4: cannot read the script ".*/folder": ' "$orvan4" --headless --script "$work/folder"
for line in 'press -1' 'press 0' 'press 1001' 'press 3x' 'wait -5' 'wait 99999999999999999999' 'wait 3600001'; do
  printf 'press\n%s\n' "$line" > "$work/bad.txt"
  expect 2 "^orvan4: script line 2: the (press count|wait) must be a whole number from [0-9]+ to [0-9]+, not '" \
    "$orvan4" --headless --script "$work/bad.txt"
done
printf 'press 1\nwait 0\n' > "$work/edges.txt"  # (the upper ends are refused one past them above)
expect 0 '' "$orvan4" --headless --script "$work/edges.txt"

# A desktop start without a display says so, rather than play unseen.
windowless=$(env -u DISPLAY -u WAYLAND_DISPLAY "$orvan4" --no-sound 2>&1)
if [[ $windowless != *"built without SDL"* ]]; then
  expect 1 '^orvan4: cannot open a display \(DISPLAY is not set\)$' \
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$orvan4" --no-sound
  expect 1 '^orvan4: cannot open (a|the) display' env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9999 "$orvan4" --no-sound
fi
((failures == 0)) || exit 1
echo "outputs: all checks passed"
