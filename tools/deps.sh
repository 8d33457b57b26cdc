#!/usr/bin/env bash
# Installs with apt whatever a fresh Debian machine lacks to build, play and test the game;
# packages named as arguments too (tools/web.sh adds the browser build's).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libstb-dev
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  librsvg2-bin sox libsox-fmt-mp3 lame festival festvox-us-slt-hts pocketsphinx pocketsphinx-en-us
  fonts-comic-neue fonts-dseg fonts-dejavu-core
  xvfb xauth libgl1-mesa-dri default-jdk-headless python3
  desktop-file-utils appstream lintian dpkg-dev file
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
