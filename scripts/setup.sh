#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, skipping
# what is already there. Runs apt-get through sudo when not root.
#   --web             also what the browser build needs (Emscripten, Node.js)
#   --browser-tests   also what its tests need: Chromium, Firefox ESR, PulseAudio
#                     (Firefox's audio clock), and puppeteer-core from npm in
#                     tests/web (it drives those browsers; it downloads none)
set -euo pipefail
web=0 browser_tests=0
for arg in "$@"; do
  case $arg in
    --web) web=1 ;;
    --browser-tests) web=1 browser_tests=1 ;;
    *) echo "setup.sh: unknown option $arg (--web, --browser-tests)" >&2; exit 2 ;;
  esac
done
# opus-tools is here, not only with --web: the native build, which the page's
# build reuses (CI does), finds the music encoder when it is first configured.
packages=(
  build-essential cmake pkg-config libpng-dev
  libsdl2-dev libasound2-dev libx11-dev libfreetype-dev libfontconfig-dev libfluidsynth-dev
  fonts-ipafont-gothic fluidr3mono-gm-soundfont timgm6mb-soundfont
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox xdotool wmctrl x11-utils imagemagick python3 opus-tools
  desktop-file-utils appstream man-db dpkg-dev file gettext
)
if ((web)); then
  packages+=(emscripten)
  # Node.js and npm may come from elsewhere (NodeSource): only a missing command is installed.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi
((browser_tests)) && packages+=(chromium firefox-esr pulseaudio)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ((browser_tests)); then
  # The exact versions in tests/web/package-lock.json.
  npm ci --prefix "$(dirname "$0")/../tests/web" --no-audit --no-fund --loglevel=error
fi
