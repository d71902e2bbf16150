#!/usr/bin/env bash
# Builds the browser build's libraries for WebAssembly from Debian's source packages, once, into
# build/web-deps/prefix: SDL2, freetype, SDL2_image (stb loaders), SDL2_mixer (its own MP3 and Ogg
# decoders) and SDL2_ttf, each cut down to what the game uses, since all of the code is fetched
# before the first frame: SDL2 without threads, its 2-D renderer, joysticks, haptics, sensors and
# the rest that a page never asks for; freetype with its TrueType driver alone; SDL2_ttf without
# harfbuzz (the game's Korean and Latin texts need no shaping; kerning comes from the fonts' kern
# tables). Each library has a stamp; a built one is not rebuilt. Nothing but Debian's archive is used
# (Emscripten's ports would download, so none is asked for).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD/build/web-deps"
src="$root/src" prefix="$root/prefix"
mkdir -p "$src" "$prefix"
jobs=4

# A source package unpacked once; echoes its folder.
source_dir() {
  local package=$1 dir
  dir=$(find "$src" -maxdepth 1 -type d -name "$2-[0-9]*" | head -n1)
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -qq "$package" >/dev/null 2>&1) || { echo "apt-get source $package failed" >&2; return 1; }
    dir=$(find "$src" -maxdepth 1 -type d -name "$2-[0-9]*" | head -n1)
  fi
  echo "$dir"
}

# build NAME PACKAGE DIRPREFIX [cmake options...]; the stamp holds the options, so a library built
# with other ones is built again.
build() {
  local name=$1 package=$2 dirprefix=$3
  shift 3
  [ "$(cat "$root/$name.done" 2>/dev/null)" = "$*" ] && return 0
  local dir
  dir=$(source_dir "$package" "$dirprefix")
  echo "web deps: building $name"
  local started=$SECONDS
  emcmake cmake -S "$dir" -B "$root/build/$name" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$root/$name.log" 2>&1 &&
    cmake --build "$root/build/$name" -j"$jobs" >>"$root/$name.log" 2>&1 &&
    cmake --install "$root/build/$name" >>"$root/$name.log" 2>&1 ||
    { echo "web deps: $name failed, see $root/$name.log" >&2; tail -n 20 "$root/$name.log" >&2; return 1; }
  echo "web deps: $name built in $((SECONDS - started)) s"
  echo "$*" >"$root/$name.done"
}

build sdl2 libsdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
  -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF \
  -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOADSO=OFF

# freetype: the TrueType driver, its tables and the smooth rasteriser, hinting as on a desktop; no
# other font format, no variations, colour or SVG glyphs, compressed or Mac fonts. Its module list
# and options are headers, rewritten in the unpacked source before it is built.
ft_dir=$(source_dir freetype freetype)
printf 'FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )\nFT_USE_MODULE( FT_Module_Class, sfnt_module_class )\nFT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )\n' \
  >"$ft_dir/include/freetype/config/ftmodule.h"
for option in FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_POSTSCRIPT_NAMES \
  FT_CONFIG_OPTION_ADOBE_GLYPH_LIST FT_CONFIG_OPTION_MAC_FONTS FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK \
  FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG TT_CONFIG_OPTION_EMBEDDED_BITMAPS \
  TT_CONFIG_OPTION_COLOR_LAYERS TT_CONFIG_OPTION_POSTSCRIPT_NAMES TT_CONFIG_OPTION_GX_VAR_SUPPORT \
  TT_CONFIG_OPTION_BDF; do
  sed -i -E "s|^#define $option\b.*|/* #undef $option */|" "$ft_dir/include/freetype/config/ftoption.h"
done
build freetype freetype freetype -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
  -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE
# Debian's SDL2_image source may lack stb_image.h; libstb-dev provides it.
build sdl2_image libsdl2-image libsdl2-image -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_PNG_SAVE=OFF -DSDL2IMAGE_JPG_SAVE=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
  -DCMAKE_C_FLAGS="-I/usr/include/stb"
build sdl2_mixer libsdl2-mixer libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=OFF
build sdl2_ttf libsdl2-ttf libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF
