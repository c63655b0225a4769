#!/usr/bin/env bash
# The headless driver end to end, started from another working directory so that
# the game must find its media beside the executable.
#   headless_cli_test.sh ORVAN4
set -euo pipefail
orvan4=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Lines of $2 must appear in the trace file $1 in this order (fixed strings).
in_order() {
  local trace=$1; shift
  local from=1 line
  for want in "$@"; do
    line=$(awk -v from="$from" -v want="$want" 'NR >= from && index($0, want) { print NR; exit }' "$trace")
    [ -n "$line" ] || fail "missing after line $from: $want"
    from=$((line + 1))
  done
}

# A script: the title wipe runs, the first press plays the opening, the credits box
# opens and closes, a bad control name is an error.
cat > script.txt <<'SCRIPT'
wait 100
shot title.ppm   # the form, once the program waits
press            # the opening
wait 300
key tab          # the click gave START the focus: on to "Ab."...
key shift+tab    # ...back to START...
key tab          # ...and to "Ab." again
key space        # the credits
shot box.ppm     # taken when the program next waits: in the box's own loop
wait 500
ok
SCRIPT
"$orvan4" --headless --script script.txt --trace trace.jsonl || fail "exit status $?"
in_order trace.jsonl \
  '"ev":"paint","window":"Form1"' \
  '"ev":"stretch","from":"cg2","to":"cg"' \
  '"ev":"button","control":"start_b"' \
  '"ev":"timer","name":"Timer1","enabled":false' \
  '"ev":"music","name":"2.mid"' \
  '"ev":"load","target":"cg","file":"cg/kako1.bmp"' \
  '"text":"かつて・・・","font":"ＭＳ Ｐゴシック","pt":9,"color":"#000000","fill":"#FFFFFF"' \
  '"ev":"click"' \
  '"ev":"caption","control":"start_b","text":"2面へいく"' \
  '"ev":"button","control":"BitBtn3"' \
  '"ev":"box","kind":"message"' \
  '"ev":"box_closed"' \
  '"ev":"exit"'
grep -q '"kind":"error"' trace.jsonl && fail "an error box opened"
# The pictures: whole binary PPMs of the form's client area and of the box's.
ppm_size() { head -c 20 "$1" | tr '\n' ' ' | awk '$1 == "P6" && $4 == 255 { print $2 "x" $3 }'; }
[ "$(ppm_size title.ppm)" = 301x264 ] || fail "title.ppm is not a 301x264 PPM"
[ "$(stat -c %s title.ppm)" -eq $((15 + 301 * 264 * 3)) ] || fail "title.ppm has the wrong length"
box_size=$(ppm_size box.ppm)
[ -n "$box_size" ] && [ "$box_size" != 301x264 ] || fail "box.ppm is not the box (${box_size:-no PPM})"
printf 'shot %s/no/such/dir/x.ppm\n' "$work" > badshot.txt
# Commands that cannot be carried out end the run with status 2 and the line.
printf 'click nosuch\n' > badclick.txt
for bad in "badshot.txt:cannot write the picture" "badclick.txt:no control named nosuch"; do
  status=0
  "$orvan4" --headless --script "${bad%%:*}" 2> err.txt || status=$?
  [ "$status" -eq 2 ] || fail "${bad%%:*}: status $status, not 2"
  grep -qx "orvan4: script line 1: ${bad#*:}.*" err.txt || fail "${bad%%:*}: unexpected message: $(cat err.txt)"
done
[ "$(tail -n 1 trace.jsonl)" = "$(grep '"ev":"exit"' trace.jsonl)" ] || fail "exit is not the last event"

# The automatic player reaches the disabled button.
"$orvan4" --headless --auto --trace - > auto.jsonl || fail "auto run failed"
in_order auto.jsonl \
  '"text":"Ｆｉｇｈｔ！！"' '"text":"だれ！？"' '"text":"分かった、クロイツ！！"' '"text":"・・・・・"' \
  '"ev":"enabled","control":"start_b","value":false' '"ev":"exit"'
[ "$(grep -c '"ev":"button","control":"start_b"' auto.jsonl)" -eq 142 ] || fail "the story did not take 142 presses"
# Every line of a whole story's trace is a JSON object in which no key repeats.
python3 - auto.jsonl <<'PY' || fail "the trace is not one JSON object a line with unique keys"
import json, sys
def unique(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("repeated key in %s" % keys)
    return dict(pairs)
for number, line in enumerate(open(sys.argv[1], encoding="utf-8"), 1):
    try:
        json.loads(line, object_pairs_hook=unique)
    except ValueError as e:
        sys.exit("line %d: %s: %s" % (number, e, line.strip()))
PY

# The title picture is a random draw: with the same seed two runs are the same,
# byte for byte; without one, headless runs use a fixed seed.
"$orvan4" --headless --auto --seed 7 --trace seed7a.jsonl || fail "seeded run failed"
"$orvan4" --headless --auto --seed 7 --trace seed7b.jsonl || fail "seeded run failed"
cmp -s seed7a.jsonl seed7b.jsonl || fail "two runs with seed 7 differ"
"$orvan4" --headless --auto --trace unseeded.jsonl || fail "unseeded run failed"
cmp -s auto.jsonl unseeded.jsonl || fail "two unseeded headless runs differ"
# Seeds choose both pictures, each loaded into the picture area and its copy.
declare -A shown=()
for seed in 0 1 2 3 4 5 6 7 8 9; do
  printf 'wait 100\n' > title.txt
  "$orvan4" --headless --script title.txt --seed "$seed" --trace - > title.jsonl || fail "seed $seed failed"
  picture=$(grep -o '"ev":"load","target":"cg","file":"cg/[a-z_]*.bmp"' title.jsonl | head -n 1 | sed 's/.*cg\///; s/"$//')
  [ -n "$picture" ] || fail "seed $seed loaded no title"
  grep -q "\"ev\":\"load\",\"target\":\"cg2\",\"file\":\"cg/$picture\"" title.jsonl || fail "seed $seed: cg2 differs"
  shown[$picture]=1
done
[ -n "${shown[title.bmp]:-}" ] && [ -n "${shown[title_s.bmp]:-}" ] || fail "ten seeds did not choose both titles: ${!shown[*]}"
"$orvan4" --version | grep -qx 'orvan4 [0-9]*\.[0-9]*\.[0-9]*' || fail "--version: $("$orvan4" --version)"

# A broken script is refused with the line that is wrong.
printf 'press\njump 3\n' > bad.txt
if "$orvan4" --headless --script bad.txt 2> err.txt; then fail "a bad script was accepted"; fi
grep -q "script line 2: unknown command 'jump'" err.txt || fail "unexpected message: $(cat err.txt)"
echo "headless CLI: all checks passed"
