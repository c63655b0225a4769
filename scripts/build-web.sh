#!/usr/bin/env bash
# Builds the browser version into build-web/web/: index.html, orvan4.js,
# orvan4.wasm and orvan4.data (the pictures, sounds, MIDI files and glyph atlas,
# fetched before the title shows; each also gzipped, .gz), and music/ (the six
# pieces, fetched in the background once the title is up).
#
# Its data is made by native tools first (build-web/native): the media, the
# glyph atlas (FreeType, the desktop's fonts) and the music (FluidSynth, the
# desktop's sound font, encoded to Ogg Opus). Then Emscripten builds the game
# on the web backend (build-web/wasm). Needs the packages of setup.sh --web.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
command -v emcmake >/dev/null || { echo "build-web.sh: Emscripten is missing; scripts/setup.sh --web installs it" >&2; exit 1; }
# ORVAN_NATIVE_BUILD names a native build tree to use instead (CI reuses the one
# its tests built).
native=${ORVAN_NATIVE_BUILD:-build-web/native}
# Debian's Node.js does not look in Debian's module folder, where emcc's
# optimiser finds acorn.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

[ -f "$native/CMakeCache.txt" ] ||
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DORVAN_BUILD_TESTS=OFF -DORVAN_BUILD_BENCH=OFF >/dev/null
cmake --build "$native" -j2 --target orvan4 orvan_media orvan_catalogues orvan_glyph_atlas orvan_web_music

native=$(cd "$native" && pwd)
emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release -DORVAN_WEB_ASSETS="$native" \
  -DORVAN_WEB_PAGE_DIR="$root/build-web/web" >/dev/null
cmake --build build-web/wasm -j2

# What a browser downloads: index.html, orvan4.js, the gzipped code and package
# (before the title), then the music.
cd build-web/web
echo "build-web/web:"
ls -l index.html orvan4.js orvan4.wasm.gz orvan4.data.gz music/*.opus | awk '{ printf "  %10d  %s\n", $5, $9 }'
title=$(cat index.html orvan4.js orvan4.wasm.gz orvan4.data.gz | wc -c)
echo "  $title bytes before the title, $((title + $(cat music/*.opus | wc -c))) in all"
