#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to CMake (e.g. -DMETRONOME_WERROR=ON).
# BUILD_DIR chooses the build folder (default build); BUILD_TARGET builds one target instead of all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" ${CTEST_ARGS:-}
