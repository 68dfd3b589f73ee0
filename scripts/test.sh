#!/usr/bin/env bash
# Runs every test of cabguard: the Windows cross build under Wine, the Linux
# build (with the Linux-vs-Windows comparisons), the release packages made
# from those two builds, the instruction budgets of the per-frame path
# (scripts/bench.sh --check on the Linux build, where valgrind is installed),
# and the Linux build under AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs what is missing first. Exits non-zero when anything fails.
#
# Build folders (relative to the repository): build-win, build, build-san;
# CABGUARD_WIN_BUILD, CABGUARD_LINUX_BUILD and CABGUARD_SAN_BUILD choose others;
# CABGUARD_JOBS caps the parallel build and test jobs (default: all cores).
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
win="$root/${CABGUARD_WIN_BUILD:-build-win}"
linux="$root/${CABGUARD_LINUX_BUILD:-build}"
san="$root/${CABGUARD_SAN_BUILD:-build-san}"
jobs="${CABGUARD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
SECONDS=0

failures=()
step() {
  local name="$1" start=$SECONDS
  shift
  echo "== $name"
  if ! "$@"; then
    echo "== $name: FAILED after $((SECONDS - start)) s"
    failures+=("$name")
    return 1
  fi
  echo "== $name: done in $((SECONDS - start)) s"
}

configure_build() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  (cd "$1" && ctest --output-on-failure -j "$jobs")
}

if ! bash scripts/install-deps.sh; then
  echo "test.sh: FAILED: could not install the dependencies"
  exit 1
fi

if step "windows: configure and build" configure_build "$win" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"; then
  step "windows: warm the Wine prefix" bash scripts/wine-run.sh --warm "$win" &&
    step "windows: tests under Wine" run_tests "$win"
fi

linux_built=0
if step "linux: configure and build" configure_build "$linux" -DCABGUARD_WIN_BUILD_DIR="$win"; then
  linux_built=1
  step "linux: tests" run_tests "$linux"
fi

if ((${#failures[@]} == 0)); then
  step "packages: build, unpack and check" bash tests/package/check_packages.sh "$win" "$linux"
fi

if ! command -v valgrind >/dev/null; then
  echo "== benchmarks: instruction budgets skipped (no valgrind)"
elif ((linux_built)); then
  step "benchmarks: instruction budgets" \
    env CABGUARD_JOBS="$jobs" CABGUARD_BENCH_BUILD="$linux" sh scripts/bench.sh --check
fi

if step "sanitizers: configure and build" configure_build "$san" -DCABGUARD_SANITIZE=ON; then
  step "sanitizers: tests" run_tests "$san"
fi

if ((${#failures[@]} > 0)); then
  echo "test.sh: FAILED after ${SECONDS}s: ${failures[*]}"
  exit 1
fi
echo "test.sh: all tests passed (Windows under Wine, Linux, packages, instruction budgets, sanitizers) in ${SECONDS}s"
