#!/usr/bin/env bash
# Sets up, builds and runs every test; fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh "$@"
ctest --test-dir "${HARBRANE_BUILD:-build}" --output-on-failure -j"$(nproc)" --timeout 300
