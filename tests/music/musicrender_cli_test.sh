#!/usr/bin/env bash
# orvan_musicrender as a program: its refusals, a failure that leaves no file
# behind (nor harms the one there), and a render checked by file(1).
#   musicrender_cli_test.sh ORVAN_MUSICRENDER
set -euo pipefail
render=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
unset ORVAN_SOUNDFONT

# One piano note of half a second: 480 ticks a quarter at 120 beats a minute.
printf 'MThd\0\0\0\6\0\0\0\1\1\340MTrk\0\0\0\15\0\220\74\144\203\140\200\74\0\0\377\57\0' > note.mid
printf 'not music' > text.mid

# Status 2 and the usage for a wrong command line.
for args in "" "note.mid" "--soundfont" "--loud note.mid out.wav" "a.mid b.mid c.wav"; do
  status=0
  # shellcheck disable=SC2086
  "$render" $args > /dev/null 2> said.txt || status=$?
  [ "$status" -eq 2 ] || fail "\"$args\": status $status, not 2"
  grep -q "^usage: orvan_musicrender" said.txt || fail "\"$args\": no usage"
done

# Status 1 and one line naming what is wrong; OUT is neither made nor touched.
echo "the file before" > kept.wav
check_refused() {  # WANT ARGS...
  local want=$1; shift
  local status=0
  "$render" "$@" > /dev/null 2> said.txt || status=$?
  [ "$status" -eq 1 ] || fail "$*: status $status, not 1"
  [ "$(wc -l < said.txt)" -eq 1 ] && grep -q "^orvan_musicrender: .*$want" said.txt || fail "$*: said $(cat said.txt)"
  [ ! -e new.wav ] && [ ! -e new.wav.part ] && [ ! -e kept.wav.part ] || fail "$*: a file was left behind"
  [ "$(cat kept.wav)" = "the file before" ] || fail "$*: the earlier file was harmed"
}
check_refused "cannot load the sound font $work/none.sf2" --soundfont "$work/none.sf2" note.mid new.wav
check_refused "cannot load the sound font $work/none.sf2" --soundfont "$work/none.sf2" note.mid kept.wav
check_refused "none.mid: Cannot find" none.mid new.wav
check_refused "text.mid: The file is not a valid MIDI file" text.mid kept.wav
ORVAN_SOUNDFONT="$work/none.sf2" check_refused "$work/none.sf2" note.mid new.wav

# A render needs an installed sound font; the tool says when there is none.
status=0
"$render" note.mid kept.wav 2> said.txt || status=$?
if [ "$status" -ne 0 ] && grep -q "no General MIDI sound font is installed" said.txt; then
  echo "SKIP: no General MIDI sound font is installed" >&2
  exit 77
fi
[ "$status" -eq 0 ] && [ ! -s said.txt ] || fail "the render failed ($status): $(cat said.txt)"
described=$(file -b kept.wav)
case "$described" in
  *"WAVE audio, "*" PCM, 16 bit, stereo 44100 Hz"*) ;;
  *) fail "kept.wav is $described" ;;
esac
[ ! -e kept.wav.part ] || fail "the part file was left"
# Half a second of piano, its release and the second of reverberation: well
# over a second and a half (at 176400 bytes a second), and far under ten.
size=$(stat -c %s kept.wav)
[ "$size" -gt $((176400 * 3 / 2)) ] && [ "$size" -lt $((176400 * 10)) ] || fail "kept.wav holds $size bytes"
