#!/bin/sh
# clang-tidy (checks in scripts/clang-tidy.yaml) and cppcheck on the
# project's own code: src, bench, fuzz, tests, hostlib, sim. The Windows-only
# sources are left to the cross build. Prints every finding; exits 1 when
# there is one.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-lint"
# With the benchmarks, so that their sources are in the compilation database.
cmake -S "$root" -B "$build" -G Ninja -DCABGUARD_BENCHMARKS=ON >/dev/null 2>&1 ||
  cmake -S "$root" -B "$build" -G Ninja -DCABGUARD_BENCHMARKS=OFF >/dev/null
cd "$root"
dirs=$(for d in src bench fuzz tests hostlib sim; do [ -d "$d" ] && echo "$d"; done)
# The sources that this build compiles (so clang-tidy knows their flags).
files=$(python3 -c '
import json, os, sys
root, dirs = sys.argv[1], sys.argv[2:]
seen = set()
for e in json.load(open(os.path.join(root, "build-lint", "compile_commands.json"))):
    rel = os.path.relpath(os.path.join(e["directory"], e["file"]), root)
    if rel.split(os.sep)[0] in dirs:
        seen.add(rel)
print("\n".join(sorted(seen)))' "$root" $dirs)
out="$build/lint.txt"
: >"$out"
echo "== clang-tidy"
echo "$files" | xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p "$build" \
  --config-file="$root/scripts/clang-tidy.yaml" 2>/dev/null |
  grep -E '^/.*: (warning|error):' | sed "s|$root/||" | sort -u | tee -a "$out" || true
echo "== cppcheck"
cppcheck --quiet --enable=warning,performance,portability --std=c++20 --library=googletest \
  --inline-suppr --suppress=missingIncludeSystem -j "$(nproc)" -I src -I tests \
  --template='{file}:{line}: {severity}: {message} [{id}]' \
  $(echo "$files" | tr '\n' ' ') 2>&1 | sed "s|$root/||" | tee -a "$out" || true
if [ -s "$out" ]; then
  echo "lint: $(wc -l <"$out") finding(s), listed in $out"
  exit 1
fi
echo "lint: clean"
