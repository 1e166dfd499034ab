#!/usr/bin/env bash
# Sets up, builds and starts the program. Arguments go to the program (see metronome --help).
# The build runs in the repository; the program starts in the caller's folder, so relative paths
# in its options and scripts are the caller's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$repo"
  scripts/deps.sh
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build
)
exec "$repo/build/bin/metronome" "$@"
