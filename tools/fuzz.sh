#!/usr/bin/env bash
# tools/fuzz.sh [seconds]: builds the libFuzzer targets with clang 16 in
# build/fuzz, writes a seed corpus and runs every target, sharing the given
# time among them (90 s in all by default). Fails when a target finds a crash.
# TOVASCO_WERROR=ON builds them with warnings as errors, as the test command
# does.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
total="${1:-${FUZZ_SECONDS:-90}}"
dir="$root/build/fuzz"
export QT_QPA_PLATFORM=offscreen
# clang 16 or newer: the code captures structured bindings in lambdas.
CC=clang-16 CXX=clang++-16 "$root/tools/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVASCO_FUZZ=ON -DTOVASCO_TESTS=OFF -DTOVASCO_BENCH=OFF -DTOVASCO_WERROR="${TOVASCO_WERROR:-OFF}"
corpus="$dir/corpus"
rm -rf "$corpus"
"$dir/fuzz/fuzz_make_seeds" "$corpus"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every reader of outside input, with the folder of its seeds.
targets=(
  "fuzz_project_archive archive"
  "fuzz_project_json json"
  "fuzz_sanitize_svg svg"
  "fuzz_svg_picture picture"
  "fuzz_spreadsheet sheet"
  "fuzz_media_probe media"
  "fuzz_captions captions"
)
seconds=$(( total / ${#targets[@]} ))
(( seconds >= 1 )) || seconds=1
status=0
run() {
  local target="$1" seeds="$2"
  local work="$dir/work-$target"
  mkdir -p "$work" "$dir/artifacts"
  echo "== $target for ${seconds}s =="
  # The first folder gathers new inputs; the seeds stay as they are.
  "$dir/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=3072 -max_len=1048576 -timeout=30 \
    -artifact_prefix="$dir/artifacts/$target-" "$work" "$seeds" || status=1
}
for entry in "${targets[@]}"; do
  read -r target seeds <<<"$entry"
  run "$target" "$corpus/$seeds"
done
exit "$status"
