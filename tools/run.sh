#!/usr/bin/env bash
# Installs what is missing, builds the editor (the program alone: no tests or
# benchmarks) and starts it. Arguments go to the program (project files, --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
dir="$root/build/release"
export CCACHE_BASEDIR="$root"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target tovasco-motion
exec "$dir/tovasco-motion" "$@"
