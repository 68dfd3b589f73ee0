#!/bin/sh
# Builds the benchmarks in build-bench/ and runs them; prints every figure as
# a ratio to the floor of the same run, then the instructions per call that
# callgrind counts for the same cases (a figure that the machine's load does
# not move). Extra arguments go to the timed benchmark program (e.g.
# --benchmark_filter=Elapse); BENCH_INSTRUCTIONS=0 skips the counts, and
# BENCH_CYCLES=1 adds a processor model's cycles per frame (bench/cycles.py,
# which needs gdb and llvm-mca).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
bash "$root/scripts/install-deps.sh" valgrind
cmake -S "$root" -B "$build" -G Ninja -DCABGUARD_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target cabguard_bench cabguard_bench_instr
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
