#!/usr/bin/env bash
# The message catalogues: po/orvan4.pot is what the game's tables make now (a
# line added to the game cannot be left out of it), and every po/LANG.po passes
# msgfmt --check, translates every message of the template, and holds nothing
# fuzzy or untranslated. A catalogue with one translation missing must fail.
#   catalogues_test.sh ORVAN_MESSAGES PO_DIR
set -uo pipefail
messages=$1 po=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$messages" "$work/orvan4.pot" || fail "orvan_messages failed"
diff -u "$po/orvan4.pot" "$work/orvan4.pot" ||
  fail "po/orvan4.pot is not what the game's tables make: cmake --build build --target orvan_pot"

# Whether a catalogue is complete: says why not, and fails.
complete() {
  local file=$1 stats
  stats=$(msgfmt --check --statistics -o /dev/null "$file" 2>&1) || { echo "$stats"; return 1; }
  case $stats in
    *fuzzy* | *untranslated*) echo "$(basename "$file"): $stats"; return 1 ;;
  esac
  msgcmp "$file" "$po/orvan4.pot" 2>&1 || return 1
  echo "$(basename "$file"): $stats"
}

found=0
for file in "$po"/*.po; do
  found=1
  complete "$file" || fail "$(basename "$file") is not complete"
done
((found)) || fail "no catalogue in $po"

# One translation taken out of English: the check must see it.
awk 'BEGIN { done = 0 } /^msgstr "[^"]/ && !done && seen { print "msgstr \"\""; done = 1; next } /^msgctxt/ { seen = 1 } { print }' \
  "$po/en.po" > "$work/en.po"
cmp -s "$po/en.po" "$work/en.po" && fail "the broken copy is not broken"
if complete "$work/en.po" > "$work/said.txt"; then fail "a catalogue with a missing translation passed"; fi
echo "a catalogue with a missing translation is refused: $(tail -n 1 "$work/said.txt")"
echo "catalogues: all checks passed"
