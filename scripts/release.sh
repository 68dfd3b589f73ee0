#!/usr/bin/env bash
# Builds the two release archives from scratch:
#   out/release/cabguard-VERSION-win32.zip
#   out/release/cabguard-VERSION-linux-x86_64.tar.gz
#   out/release/SHA256SUMS
# in fresh build folders (out/release-build-win, out/release-build-linux).
# The archives are the same bytes for the same commit: their times are the
# commit's (SOURCE_DATE_EPOCH, unless it is set already), their entries
# sorted, their modes and owner fixed. Installs what is missing first.
#   scripts/release.sh [OUT_DIR]
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
out="$(mkdir -p "${1:-out/release}" && cd "${1:-out/release}" && pwd)"
jobs="${CABGUARD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
win="$root/out/release-build-win"
linux="$root/out/release-build-linux"

bash scripts/install-deps.sh

if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
fi
export SOURCE_DATE_EPOCH
if [[ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]]; then
  echo "release: warning: the work tree has changes that are not committed; the archives hold them" >&2
fi

build() {
  local dir="$1"
  shift
  rm -rf "$dir"
  echo "== configuring and building $dir"
  # Only what a release holds is built; the tests are scripts/test.sh's.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target cabguard cabguard-rec cabguard-sim cabguard-replay cabguard_docs_html \
    >/dev/null
  echo "== packing"
  cpack --config "$dir/CPackConfig.cmake" -B "$dir/packages" | grep 'package: .*\.\(zip\|tar\.gz\)'
}

build "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
build "$linux"

rm -f "$out"/cabguard-*.zip "$out"/cabguard-*.tar.gz "$out/SHA256SUMS"
cp "$win"/packages/cabguard-*-win32.zip "$linux"/packages/cabguard-*-linux-*.tar.gz "$out/"
(cd "$out" && sha256sum cabguard-*.zip cabguard-*.tar.gz >SHA256SUMS && cat SHA256SUMS)
echo "release: the archives are in $out"
