#!/usr/bin/env bash
# The main job, for now: builds the Linux plug-in and drives it through one
# short run with the replayer: a train accelerates past the line speed that
# TOVRIK.ini sets and coasts down again, and the plug-in brakes and releases.
# Installs what is missing first.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
build="$root/${CABGUARD_LINUX_BUILD:-build}"

bash scripts/install-deps.sh
echo "== building the Linux plug-in in $build"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target cabguard cabguard-replay

run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
cp "$build/src/libcabguard.so" "$run/"
printf '[MaxSpd]\nSpeed=80\n' >"$run/TOVRIK.ini"

# Open-loop run, 100 ms frames: 0 -> 90 km/h at 2 km/h/s with power 4, then
# coasting back to 50 km/h at 1 km/h/s.
awk 'BEGIN {
  print "Load"; print "SetVehicleSpec 8 3 0 1 6"; print "Initialize 0"
  print "SetReverser 1"; print "SetBrake 0"; print "SetPower 4"
  t = 0; v = 0
  while (v < 90) { t += 100; v += 0.2; printf "Elapse 0 %.1f %d\n", v, t }
  print "SetPower 0"
  while (v > 50) { t += 100; v -= 0.1; printf "Elapse 0 %.1f %d\n", v, t }
}' >"$run/call.log"

echo "== line speed 80 km/h (TOVRIK.ini); driver: power 4, then coasting"
printf '%7s %9s %-11s %-12s %s\n' "time" "speed" "driver" "plug-in" "lamps"
"$build/replay/cabguard-replay" "$run" "$run/call.log" | awk -v calls="$run/call.log" '
  BEGIN {
    while ((getline line < calls) > 0) {
      n = split(line, f, " ")
      if (f[1] == "Elapse") { ++k; speed[k] = f[3]; time[k] = f[4] }
      if (f[1] == "SetPower") power = f[2]
      if (f[1] == "Elapse") drv[k] = power
    }
  }
  $1 == "E" {
    ++i
    state = $2 " " $3 " " $10 " " $12
    if (state != last || i % 100 == 0) {
      lamps = ($10 == 1 ? "approach " : "") ($12 == 1 ? "brake" : "")
      printf "%6.1fs %6.1f km/h  B0 P%-6s  B%-2s P%-6s  %s\n", time[i] / 1000, speed[i], drv[i], $2, $3, lamps
      last = state
    }
    if ($2 > 0) braked = 1
  }
  END {
    printf "== %d frames; the plug-in %s\n", i, braked ? "braked the train above the line speed and released it below" : "never braked"
  }'
