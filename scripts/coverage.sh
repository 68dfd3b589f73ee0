#!/bin/sh
# Branch and line coverage of the core (src/) by the test command: builds
# with gcc --coverage in build-coverage/, runs every CTest case (the seed
# corpus replay included), and prints the gcovr summary; an HTML report goes
# to build-coverage/coverage/index.html. Needs gcovr (Debian: gcovr).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-coverage"
bash "$root/scripts/install-deps.sh" gcovr
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCABGUARD_COVERAGE=ON >/dev/null
cmake --build "$build"
find "$build" -name '*.gcda' -delete
(cd "$build" && ctest -j"$(nproc)" --output-on-failure) || echo "(some tests failed; coverage as measured)"
mkdir -p "$build/coverage"
# Branches the compiler adds for exceptions are not decisions of the code.
gcovr --root "$root" --filter "$root/src/" --object-directory "$build" \
  --exclude-throw-branches --exclude-unreachable-branches \
  --html-details "$build/coverage/index.html" --print-summary --txt "$build/coverage/summary.txt" \
  "$build"
