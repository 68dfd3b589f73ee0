#!/usr/bin/env bash
# Installs what building and testing cabguard needs on Debian 12, as root.
# Idempotent: quiet and quick when everything is there already. Extra
# package names on the command line are installed too (the coverage and fuzz
# commands pass what only they need).
set -euo pipefail

packages=(cmake g++ ninja-build googletest libgtest-dev libbenchmark-dev mingw-w64 wine
          wine32:i386 nlohmann-json3-dev libcli11-dev libvalijson-dev gnuplot-nox clang python3-markdown
          chromium valgrind locales "$@")
# Node and npm, for the report's charting library and its browser test; a
# machine that has them from elsewhere keeps its own.
command -v npm >/dev/null || packages+=(npm)

sudo_cmd=()
if [[ "$(id -u)" != 0 ]]; then
  if command -v sudo >/dev/null; then sudo_cmd=(sudo); else
    echo "install-deps: run as root (or install sudo)" >&2
    exit 1
  fi
fi

installed() {
  [[ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" == installed ]]
}

added_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  added_i386=1
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

# The npm packages of the report, at the versions and checksums that
# sim/report/package-lock.json pins; reinstalled when the lock changes.
npm_packages() {
  local dir
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../sim/report" && pwd)"
  if [[ -f "$dir/node_modules/.package-lock.json" &&
        "$dir/node_modules/.package-lock.json" -nt "$dir/package-lock.json" ]]; then
    return 0
  fi
  echo "install-deps: installing the report's npm packages in $dir"
  if ! (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null); then
    echo "install-deps: npm ci failed in $dir" >&2
    exit 1
  fi
}

if ((${#missing[@]} == 0 && added_i386 == 0)); then
  npm_packages
  exit 0
fi

if ((${#missing[@]} > 0)); then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! "${sudo_cmd[@]}" apt-get update -qq; then
    echo "install-deps: apt-get update failed" >&2
    exit 1
  fi
  if ! "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
      --no-install-recommends "${missing[@]}" >/dev/null; then
    echo "install-deps: apt-get install failed for: ${missing[*]}" >&2
    exit 1
  fi
  for p in "${missing[@]}"; do
    installed "$p" || { echo "install-deps: $p is still not installed" >&2; exit 1; }
  done
fi
npm_packages
