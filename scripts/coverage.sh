#!/bin/sh
# Coverage of the core (src/) by the tests.
#
#   coverage.sh          branch and line coverage by the test command: builds
#                        with gcc --coverage in build-coverage/, runs every
#                        CTest case (the seed corpus replay included), and
#                        prints the gcovr summary; an HTML report goes to
#                        build-coverage/coverage/index.html. Needs gcovr.
#   coverage.sh --mcdc   modified condition/decision coverage of the brake
#                        decision, the flag combination and the fail-safe
#                        rules by the unit tests: builds with clang 19's
#                        -fcoverage-mcdc in build-mcdc/ and prints, for every
#                        decision of those files, which conditions were shown
#                        to decide the outcome on their own. Needs clang-19
#                        and llvm-19 (run by hand; the test command does not).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--mcdc" ]; then
  build="$root/build-mcdc"
  # The brake decision and the flags it reads, and the rules that fail safe
  # on bad input at the boundary: a speed that is no number, a clock that
  # steps back, notch counts out of range, keys.
  files="src/controller/cycle.cpp src/controller/inputs.cpp src/plugin/boundary.cpp
         src/controller/keys.cpp"
  flags="-fprofile-instr-generate -fcoverage-mapping -fcoverage-mcdc"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$build" -j"${CABGUARD_JOBS:-4}" --target cabguard_tests
  rm -f "$build"/mcdc-*.profraw
  (cd "$build" && LLVM_PROFILE_FILE="$build/mcdc-%p.profraw" ./tests/cabguard_tests --gtest_brief=1) ||
    echo "(some tests failed; coverage as measured)"
  llvm-profdata-19 merge -o "$build/mcdc.profdata" "$build"/mcdc-*.profraw
  sources=""
  for f in $files; do sources="$sources $root/$f"; done
  # shellcheck disable=SC2086
  llvm-cov-19 show "$build/tests/cabguard_tests" -instr-profile="$build/mcdc.profdata" \
    --show-mcdc --show-line-counts=false --show-regions=false --show-branches=count \
    --format=text $sources >"$build/mcdc.txt"
  # shellcheck disable=SC2086
  llvm-cov-19 report "$build/tests/cabguard_tests" -instr-profile="$build/mcdc.profdata" \
    --show-mcdc-summary $sources
  echo
  echo "Conditions not shown to decide their outcome (details in $build/mcdc.txt):"
  grep -n "Condition C[0-9]* --> ([0-9]*:[0-9]*) not covered" "$build/mcdc.txt" |
    sed 's/^/  /' || echo "  none"
  exit 0
fi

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
