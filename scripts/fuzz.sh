#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ (or $HARBRANE_BUILD) and runs each for $HARBRANE_FUZZ_SECONDS (60) seconds
# from its seed corpus; fails on the first crash, leak or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${HARBRANE_BUILD:-build-fuzz}"
seconds="${HARBRANE_FUZZ_SECONDS:-60}"
targets=(ipp_reply_fuzz ipps_reply_fuzz ipp_response_fuzz search_reply_fuzz)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DHARBRANE_FUZZ=ON -DHARBRANE_SANITIZE=address \
  -DHARBRANE_TESTS=OFF -DHARBRANE_BENCH=OFF -DHARBRANE_QT_VIEW=OFF >/dev/null
# Only the targets and what they link: the rest of the tree is built by g++ elsewhere.
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The reply over TLS starts from the plain reply's seeds.
corpus_of() {
  local name="${1%_fuzz}"
  [ "$name" = ipps_reply ] && name=ipp_reply
  echo "$name"
}
for target in "${targets[@]}"; do
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  echo "fuzzing $target for ${seconds}s"
  "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/$target-" -print_final_stats=1 \
    "$work" "fuzz/corpus/$(corpus_of "$target")"
  rm -rf "$work"
  trap - EXIT
done
