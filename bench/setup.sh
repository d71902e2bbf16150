#!/usr/bin/env bash
# What only the benchmarks need besides the build's own packages: the other framework of the bunnymark,
# perf, to see where a software frame's time goes (`perf record build/release/bench/picture_bench`), and
# xdotool, which clicks into the window for the walk by touches (bench/window/scenes.py).
set -euo pipefail
exec bash "$(dirname "$0")/../scripts/setup.sh" love linux-perf xdotool
