#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the game and the tests need and is missing,
# and the packages named as arguments (what only the benchmarks need, for example).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git python3
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  default-jdk-headless
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  librsvg2-bin optipng imagemagick espeak-ng festival festvox-us-slt-hts ffmpeg lame vorbis-tools sox libsox-fmt-mp3
  fonts-nanum fonts-nanum-extra
  xvfb xauth libgl1-mesa-dri
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
