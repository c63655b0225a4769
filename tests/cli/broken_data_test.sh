#!/usr/bin/env bash
# The game against bad arguments and damaged data: every refusal names what is
# wrong, --check lists every bad file, and the automatic player stops instead of
# pressing forever when the story cannot go on.
#   broken_data_test.sh ORVAN4
set -euo pipefail
built=$(cd "$(dirname "$1")" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A private copy of the game and its data, free to damage.
game="$work/game"
mkdir "$game"
cp "$1" "$game/orvan4"
cp -r "$built/cg" "$built/dat" "$game/"
orvan4="$game/orvan4"
export ORVAN_CONFIG_DIR="$work/config"  # no settings file: the mixer's defaults
cd "$work"

# ---- arguments: one line naming the argument, then a pointer to --help; status 2
while IFS='|' read -r args want; do
  set +e
  # shellcheck disable=SC2086
  timeout 20 "$orvan4" $args > out.txt 2> err.txt
  status=$?
  set -e
  [ "$status" -eq 2 ] || fail "orvan4 $args: status $status, not 2"
  [ "$(head -n 1 err.txt)" = "$want" ] || fail "orvan4 $args: said '$(head -n 1 err.txt)', not '$want'"
  [ -s out.txt ] && fail "orvan4 $args: wrote to standard output"
done <<'TABLE'
--scale 0|orvan4: --scale must be a whole number from 1 to 16, not "0"
--scale abc|orvan4: --scale must be a whole number from 1 to 16, not "abc"
--scale 99999999999999999999|orvan4: --scale must be a whole number from 1 to 16, not "99999999999999999999"
--scale|orvan4: --scale needs a value
--trace|orvan4: --trace needs a value
--fast|orvan4: unknown option "--fast"
--script x.txt|orvan4: --script needs --headless
--headless --script missing.txt|orvan4: cannot read the script "missing.txt": No such file or directory
--check --headless|orvan4: --check takes no other option
--seed -1|orvan4: --seed must be a whole number from 0 to 4294967295, not "-1"
--seed 4294967296|orvan4: --seed must be a whole number from 0 to 4294967295, not "4294967296"
--glyphs|orvan4: --glyphs needs a value
--glyphs glyphs.atlas|orvan4: --glyphs needs --headless
TABLE
for help in --help -h; do
  "$orvan4" "$help" > out.txt 2> err.txt || fail "orvan4 $help: status $?"
  grep -q '^usage: orvan4' out.txt || fail "orvan4 $help: no usage on standard output"
  grep -q -- '--check' out.txt || fail "orvan4 $help: --check is not described"
  [ -s err.txt ] && fail "orvan4 $help: wrote to standard error"
done

# ---- a glyph atlas that is missing or damaged: one line naming the file and what
# is wrong, status 1, before any window; the one the build made plays the story
printf 'ORVGLYPH\001\000' > cut.atlas
while IFS='|' read -r file want; do
  set +e
  timeout 20 "$orvan4" --headless --auto --glyphs "$file" > out.txt 2> err.txt
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "--glyphs $file: status $status, not 1"
  [ "$(cat err.txt)" = "$want" ] || fail "--glyphs $file: said '$(cat err.txt)', not '$want'"
done <<'TABLE'
missing.atlas|orvan4: missing.atlas: No such file or directory
cut.atlas|orvan4: cut.atlas: bad glyph atlas: cut short in the header
.|orvan4: .: not a regular file
TABLE
if [ -f "$built/web-assets/glyphs.atlas" ]; then
  timeout 30 "$orvan4" --headless --auto --glyphs "$built/web-assets/glyphs.atlas" > /dev/null 2> err.txt ||
    fail "--glyphs with the built atlas: status $?: $(cat err.txt)"
  [ -s err.txt ] && fail "--glyphs with the built atlas said: $(cat err.txt)"
fi

# ---- a settings file that is a FIFO or a folder reads as no settings file: the
# game starts with the mixer's defaults instead of waiting or failing
for kind in fifo folder; do
  mkdir -p "$work/config-$kind"
  if [ "$kind" = fifo ]; then mkfifo "$work/config-$kind/WAVEMIX.INI"; else mkdir "$work/config-$kind/WAVEMIX.INI"; fi
  ORVAN_CONFIG_DIR="$work/config-$kind" timeout 30 "$orvan4" --headless --auto > /dev/null 2> err.txt ||
    fail "WAVEMIX.INI as a $kind: status $?: $(cat err.txt)"
done

# ---- --check on the good data
"$orvan4" --check > out.txt || fail "--check failed on good data: $(cat out.txt)"
grep -q '^orvan4: all 59 files in .* are good$' out.txt || fail "--check said: $(cat out.txt)"

# ---- damage: a FIFO, a folder, a truncated wave, a header-only MIDI file, a
# picture that claims 16384 x 16384 pixels, and a file nobody may read
rm "$game/cg/kako1.bmp" && mkfifo "$game/cg/kako1.bmp"
rm "$game/dat/y.mid" && mkdir "$game/dat/y.mid"
head -c 60 "$built/dat/2.wav" > "$game/dat/2.wav"
printf 'MThd' > "$game/dat/up.mid"
python3 - "$game/cg/kako2.bmp" <<'PY'
import struct, sys
width = height = 16384
stride = (width + 31) // 32 * 4          # one bit a pixel
data = stride * height                   # 32 MiB, sparse on disk
header = struct.pack('<2sIHHI', b'BM', 62 + data, 0, 0, 62)
info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 1, 0, data, 2835, 2835, 2, 0)
with open(sys.argv[1], 'wb') as f:
    f.write(header + info + b'\0\0\0\0\xff\xff\xff\0')
    f.truncate(62 + data)
PY
expected=(
  'cg/kako1.bmp: Cannot open picture .*cg/kako1.bmp: not a regular file'
  'cg/kako2.bmp: Cannot load picture .*cg/kako2.bmp: too large (16384 x 16384 pixels, more than 16777216)'
  'dat/2.wav: .'
  'dat/up.mid: The file is not a valid MIDI file. (not a Standard MIDI file)'
  'dat/y.mid: Cannot find the specified music file. (not a regular file)'
)
if [ "$(id -u)" -ne 0 ]; then  # root reads any file
  chmod 000 "$game/cg/end8.bmp"
  expected+=('cg/end8.bmp: Cannot open picture .*cg/end8.bmp: Permission denied')
fi
set +e
timeout 20 "$orvan4" --check > out.txt 2> err.txt
status=$?
set -e
[ "$status" -eq 1 ] || fail "--check on broken data: status $status, not 1"
for want in "${expected[@]}"; do
  grep -q "^$want" out.txt || fail "--check did not report '$want'; it said: $(cat out.txt)"
done
[ "$(grep -c ': ' out.txt)" -eq $((${#expected[@]} + 1)) ] || fail "--check reported other files: $(cat out.txt)"
grep -q "^orvan4: ${#expected[@]} of 59 files in .* cannot be used$" out.txt || fail "no summary: $(cat out.txt)"

# ---- the automatic player stops where the story cannot go on: the first press
# loads kako1.bmp, which is a FIFO. It must neither hang nor press again.
set +e
timeout 30 "$orvan4" --headless --auto --trace auto.jsonl 2> err.txt
status=$?
set -e
[ "$status" -eq 1 ] || fail "--auto on a broken picture: status $status, not 1"
grep -q '^orvan4: the story cannot go on from "ＳＴＡＲＴボタン": Cannot open picture .*cg/kako1.bmp: not a regular file.$' err.txt ||
  fail "--auto said: $(cat err.txt)"
[ "$(grep -c '"ev":"button","control":"start_b"' auto.jsonl)" -eq 1 ] || fail "--auto pressed again after the stall"
[ "$(grep -c '"kind":"error"' auto.jsonl)" -eq 1 ] || fail "more than one error box"

# ---- a broken piece of music: the story goes on in silence and stderr says why,
# once for each time the piece is asked for
rm "$game/cg/kako1.bmp" && cp "$built/cg/kako1.bmp" "$built/cg/kako2.bmp" "$game/cg/"
chmod 644 "$game/cg/end8.bmp"
cp "$built/dat/2.wav" "$game/dat/"
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x10' > "$game/dat/2.mid"  # a track cut short
"$orvan4" --headless --auto > /dev/null 2> err.txt || fail "--auto with broken music: status $?"
grep -q '^orvan4: music .*/dat/2.mid: The file is not a valid MIDI file.$' err.txt || fail "no word on 2.mid: $(cat err.txt)"
grep -q '^orvan4: music .*/dat/up.mid: The file is not a valid MIDI file.$' err.txt || fail "no word on up.mid: $(cat err.txt)"
grep -q '^orvan4: music .*/dat/y.mid: Cannot find the specified music file.$' err.txt || fail "no word on y.mid: $(cat err.txt)"
grep -v '^orvan4: music ' err.txt && fail "other lines on stderr"
echo "broken data: all checks passed"
