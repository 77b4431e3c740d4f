#!/usr/bin/env bash
# Installs what is missing, builds the editor (the program alone: no tests or
# benchmarks) and starts it. Arguments go to the program (project files, --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
dir="$root/build/release"
BUILD_TARGET=tovasco-motion "$root/tools/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$dir/tovasco-motion" "$@"
