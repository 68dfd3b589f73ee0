#!/usr/bin/env bash
# Installs what building and testing cabguard needs on Debian 12, as root.
# Idempotent: quiet and quick when everything is there already. Extra
# package names on the command line are installed too (the coverage and fuzz
# commands pass what only they need).
set -euo pipefail

packages=(cmake g++ ninja-build googletest libgtest-dev libbenchmark-dev mingw-w64 wine
          wine32:i386 nlohmann-json3-dev libcli11-dev libvalijson-dev gnuplot-nox clang python3-markdown "$@")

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

if ((${#missing[@]} == 0 && added_i386 == 0)); then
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
