#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the game and the tests need and is missing,
# and the packages named as arguments (what only the benchmarks need, for example); then the Python
# environment of the asset build's neural voice, build/venv, from PyPI (tools/requirements-voice.txt).
# With --measure first, the environment also gets what tools/speech_wer.py needs
# (tools/requirements-measure.txt, large). Without PyPI the build speaks with its fallback voices.
#   bash scripts/setup.sh [--measure] [DEBIAN_PACKAGE...]
set -euo pipefail
cd "$(dirname "$0")/.."

requirements=(tools/requirements-voice.txt)
if [ "${1:-}" = "--measure" ]; then
  requirements+=(tools/requirements-measure.txt)
  shift
fi

packages=(
  build-essential cmake pkg-config git python3 python3-venv
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libjpeg62-turbo-dev
  default-jdk-headless
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  librsvg2-bin pngquant optipng imagemagick espeak-ng festival festvox-us-slt-hts ffmpeg lame vorbis-tools sox libsox-fmt-mp3
  fonts-nanum fonts-nanum-extra
  xvfb xauth libgl1-mesa-dri
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi

# The environment is Debian's Python's own (neither it nor any other Python is changed); a stamp
# beside it for each requirements file it was filled from skips pip when that file did not change.
venv=build/venv
for r in "${requirements[@]}"; do
  stamp="$venv/$(basename "$r" .txt).done"
  wanted=$(sha256sum "$r" | cut -d' ' -f1)
  [ "$(cat "$stamp" 2>/dev/null)" = "$wanted" ] && continue
  [ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv "$venv"
  if "$venv/bin/python" -m pip install -q -r "$r"; then
    echo "$wanted" > "$stamp"
  else
    echo "setup: warning: the Python packages of $r could not be installed; without them the" \
         "asset build speaks with its fallback voices" >&2
  fi
done
