#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then fuzzes each target for a
# bounded time (default 60 s each; FUZZ_SECONDS=n to change). New inputs go
# to build-fuzz/corpus-<target>/, the seed corpus stays as it is; a finding
# is written as build-fuzz/crash-* and can be replayed with
#   build-fuzz/fuzz/cabguard_fuzz_<target> <file>
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-60}
# libFuzzer and clang's sanitizer runtimes.
bash "$root/scripts/install-deps.sh" libclang-rt-14-dev
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCABGUARD_FUZZ=ON -DCABGUARD_SANITIZE=ON >/dev/null
cmake --build "$build" --target cabguard_fuzz_calls cabguard_fuzz_settings
for target in calls settings; do
  work="$build/corpus-$target"
  mkdir -p "$work"
  echo "== $target: $seconds s"
  (cd "$build" && "$build/fuzz/cabguard_fuzz_$target" -max_total_time="$seconds" \
    -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" "$root/fuzz/corpus/$target")
done
