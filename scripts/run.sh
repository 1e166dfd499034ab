#!/usr/bin/env bash
# Sets up, builds and starts the program. Arguments go to the program (see metronome --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
exec build/bin/metronome "$@"
