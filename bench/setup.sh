#!/usr/bin/env bash
# What only the benchmarks need besides the build's own packages: the other framework of the bunnymark,
# and perf, to see where a software frame's time goes (`perf record build/release/bench/picture_bench`).
set -euo pipefail
exec bash "$(dirname "$0")/../scripts/setup.sh" love linux-perf
