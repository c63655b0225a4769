#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, skipping
# what is already there. Runs apt-get through sudo when not root.
set -euo pipefail
packages=(
  build-essential cmake pkg-config libpng-dev
  libsdl2-dev libasound2-dev libx11-dev libfreetype-dev libfontconfig-dev libfluidsynth-dev
  fonts-ipafont-gothic fluidr3mono-gm-soundfont timgm6mb-soundfont
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox xdotool wmctrl x11-utils imagemagick python3 vorbis-tools
  desktop-file-utils appstream man-db dpkg-dev file
)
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
