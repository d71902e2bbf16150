#!/usr/bin/env bash
# What only the benchmarks need besides the build's own packages: the other framework of the bunnymark.
set -euo pipefail
exec bash "$(dirname "$0")/../scripts/setup.sh" love
