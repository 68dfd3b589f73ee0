#!/usr/bin/env bash
# The main job: builds the Linux plug-in and the host emulator, then drives a
# bundled route: in pattern mode the driver misses a red signal and the
# protection stops the train. Writes the per-frame trace (CSV) and the plot
# (SVG) and prints the summary. Installs what is missing first.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
build="$root/${CABGUARD_LINUX_BUILD:-build}"
example="${1:-pattern_stop}"
scenario="$root/sim/examples/$example/$example.json"
out="$build/demo"

bash scripts/install-deps.sh
echo "== building the Linux plug-in and cabguard-sim in $build"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target cabguard cabguard-sim

if [[ ! -f "$scenario" ]]; then
  echo "no example $example; the examples are:" $(ls "$root/sim/examples") >&2
  exit 2
fi
mkdir -p "$out"
echo "== running $example (sim/examples/$example)"
"$build/sim/cabguard-sim" run "$scenario" --output-dir "$out" --record "$out/$example.log"
echo "== open $out/$example.svg to see the run; the other examples:" $(ls "$root/sim/examples")
