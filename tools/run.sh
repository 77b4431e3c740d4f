#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$root/build/release/tovasco-motion" "$@"
