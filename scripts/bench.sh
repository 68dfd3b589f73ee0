#!/bin/sh
# Builds the benchmarks in build-bench/ and runs them; prints every figure as
# a ratio to the floor of the same run, then the instructions per call that
# callgrind counts for the same cases (a figure that the machine's load does
# not move). Extra arguments go to the timed benchmark program (e.g.
# --benchmark_filter=Elapse); BENCH_INSTRUCTIONS=0 skips the counts, and
# BENCH_CYCLES=1 adds a processor model's cycles per frame (bench/cycles.py,
# which needs gdb and llvm-mca).
#
# scripts/bench.sh --check runs only the instruction counts and fails when a
# case takes more instructions per call than its budget in
# bench/instruction_budgets.txt (the test command runs it where valgrind is).
# It counts in build-bench/, or in the Linux build folder that
# CABGUARD_BENCH_BUILD names (the test command gives its own), which must be
# a plain RelWithDebInfo build. CABGUARD_JOBS caps the build's parallel jobs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
jobs="${CABGUARD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
bash "$root/scripts/install-deps.sh" valgrind
if [ "${1:-}" = "--check" ]; then
  if [ -n "${CABGUARD_BENCH_BUILD:-}" ]; then
    build="$CABGUARD_BENCH_BUILD"
    # The budgets hold for the flags they were counted with.
    for want in CMAKE_BUILD_TYPE:STRING=RelWithDebInfo CABGUARD_SANITIZE:BOOL=OFF \
                CABGUARD_COVERAGE:BOOL=OFF; do
      grep -qx "$want" "$build/CMakeCache.txt" ||
        { echo "bench.sh --check: $build is not a plain RelWithDebInfo build ($want)" >&2; exit 1; }
    done
  else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" -j "$jobs" --target cabguard_bench_instr >"$build/check-build.log" 2>&1 ||
    { cat "$build/check-build.log"; exit 1; }
  exec python3 "$root/bench/instructions.py" --check "$root/bench/instruction_budgets.txt" \
    "$build/bench/cabguard_bench_instr"
fi
cmake -S "$root" -B "$build" -G Ninja -DCABGUARD_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target cabguard_bench cabguard_bench_instr
"$build/bench/cabguard_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$build/bench.json" --benchmark_out_format=json "$@"
python3 "$root/bench/ratios.py" "$build/bench.json"
if [ "${BENCH_INSTRUCTIONS:-1}" != 0 ]; then
  echo
  python3 "$root/bench/instructions.py" "$build/bench/cabguard_bench_instr"
fi
if [ "${BENCH_CYCLES:-0}" != 0 ]; then
  echo
  python3 "$root/bench/cycles.py" "$build/bench/cabguard_bench_instr"
fi
