#!/usr/bin/env bash
# Packs the page that scripts/build-web.sh made into build-web/orvan4-web.zip,
# ready for any static host or game-hosting site: index.html at the root, every
# path relative, and only the files the page fetches.
set -euo pipefail
cd "$(dirname "$0")/../build-web/web" 2>/dev/null ||
  { echo "package-web.sh: no page to pack; run scripts/build-web.sh first" >&2; exit 1; }
files=(index.html orvan4.js orvan4.wasm orvan4.wasm.gz orvan4.data orvan4.data.gz sw.js manifest.webmanifest
       icons/192.png icons/512.png)
for f in "${files[@]}"; do
  [ -f "$f" ] || { echo "package-web.sh: the page has no $f; run scripts/build-web.sh again" >&2; exit 1; }
done
music=(music/*.opus)
[ -f "${music[0]}" ] || { echo "package-web.sh: the page has no music; run scripts/build-web.sh again" >&2; exit 1; }
zip=../orvan4-web.zip
rm -f "$zip"
cmake -E tar cf "$zip" --format=zip "${files[@]}" "${music[@]}"
echo "build-web/orvan4-web.zip: $(stat -c %s "$zip") bytes, $((${#files[@]} + ${#music[@]})) files"
