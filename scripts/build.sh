#!/usr/bin/env bash
# Configures and builds into build/ (or $HARBRANE_BUILD); extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${HARBRANE_BUILD:-build}"
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
