#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite twice:
# an optimised build, then one with AddressSanitizer and UBSan.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

# Warnings are errors here, so that a new one fails CI.
"$root/tools/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVASCO_WERROR=ON
echo "== tests (release) =="
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs" | tee "$root/build/release/ctest.log"

"$root/tools/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DTOVASCO_SANITIZE=ON -DTOVASCO_WERROR=ON
echo "== tests (address and undefined-behaviour sanitizers) =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp"
ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" | tee "$root/build/asan/ctest.log"

echo "== fuzzing the readers of outside input =="
# The whole fuzzing time, shared among the targets.
TOVASCO_WERROR=ON "$root/tools/fuzz.sh" "${FUZZ_SECONDS:-90}"

# The suites' summaries again, last, so the run ends with them.
echo "== summary =="
echo "release: $(grep -E 'tests passed' "$root/build/release/ctest.log" | tail -n 1)"
echo "sanitizers: $(grep -E 'tests passed' "$root/build/asan/ctest.log" | tail -n 1)"
grep -E 'tests passed' "$root/build/asan/ctest.log" | tail -n 1
