#!/usr/bin/env bash
# Sets up, builds the browser build and, with AddressSanitizer and UndefinedBehaviorSanitizer, the
# native one, and runs every test (the browser tests among them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The browser build, which the browser tests load (its set-up, then only what changed).
bash scripts/web.sh --build-only
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DBRASSLO_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$(nproc)"
cd build/asan
ctest --output-on-failure -j"$(nproc)" "$@"
