#!/usr/bin/env bash
# Installs whatever the build needs and is missing: Debian packages from
# tools/debian-packages.txt, then the pinned npm data packages (fonts, icons).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$root/tools/debian-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
# npm comes with Debian's nodejs and npm packages, or with a Node.js that is
# already installed some other way: only install them when there is no npm.
if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  if [[ "$(id -u)" != 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Data packages from the npm registry, pinned by package-lock.json.
if [[ -f "$root/package-lock.json" ]]; then
  stamp="$root/node_modules/.tovasco-lock-stamp"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$root/package-lock.json" "$stamp"; then
    (cd "$root" && npm ci --no-audit --no-fund --ignore-scripts)
    cp "$root/package-lock.json" "$stamp"
  fi
fi
