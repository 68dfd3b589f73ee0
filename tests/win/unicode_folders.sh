#!/usr/bin/env bash
# The Windows tools on folders named outside every ANSI code page (Polish and
# Cyrillic, Greek, CJK, and U+10348 beyond the Basic Multilingual Plane), under
# Wine: cabguard-sim.exe takes the paths from its command line, loads the
# plug-in beside itself, reads the settings beside the scenario and writes its
# call log there; cabguard-replay.exe replays that log; both print the names
# as UTF-8. The Linux build on an ASCII copy of the same files gives the
# expected summary.
#   unicode_folders.sh <linux-build> <windows-build> <example-dir> <work-dir>
set -euo pipefail

linux="$1"
win="$2"
example="$3"
work="$4"
export CABGUARD_WINEPREFIX="$win/wineprefix"
wine_run="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/wine-run.sh"

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

rm -rf "$work"
dir="$work/Lok ł Ж/Λ 車両 𐍈"
plain="$work/plain"
mkdir -p "$dir" "$plain"
name="$(basename "$example")"
for d in "$dir" "$plain"; do
  cp "$example/$name.json" "$d/"
  # A line speed of 60 instead of the default 120 changes every intervention.
  printf '[MaxSpd]\r\nSpeed=60\r\n' >"$d/TOVRIK.ini"
done
cp "$win/sim/cabguard-sim.exe" "$win/replay/cabguard-replay.exe" "$win/src/cabguard.dll" "$dir/"

# The slower line fails the example's expectations: both builds must say so.
linux_status=0
"$linux/sim/cabguard-sim" run "$plain/$name.json" --record "$plain/run.log" >"$work/linux.all" ||
  linux_status=$?
sed '/^call log: /d' "$work/linux.all" >"$work/linux.txt"
grep -q "TOVRIK.ini beside the scenario" "$work/linux.txt" || fail "the Linux run read no TOVRIK.ini"
grep -q "Speed 60 (default 120)" "$work/linux.txt" || fail "the Linux run shows no Speed 60"

status=0
bash "$wine_run" "$dir/cabguard-sim.exe" run "Z:$dir/$name.json" --record "Z:$dir/run.log" \
  >"$work/windows.raw" 2>"$work/windows.err" || status=$?
tr -d '\r' <"$work/windows.raw" >"$work/windows.all"
sed '/^call log: /d' "$work/windows.all" >"$work/windows.txt"
((status == linux_status)) ||
  fail "cabguard-sim.exe run in $dir: exit status $status, not $linux_status: $(cat "$work/windows.err")"
diff -u "$work/linux.txt" "$work/windows.txt" || fail "cabguard-sim.exe in $dir prints another summary"
grep -qF "call log: Z:$dir/run.log" "$work/windows.all" ||
  fail "cabguard-sim.exe does not name its call log in UTF-8: $(grep 'call log' "$work/windows.all")"
[[ -s "$dir/run.log" ]] || fail "no call log in $dir"

bash "$wine_run" "$dir/cabguard-sim.exe" settings --settings-dir "Z:$dir" 2>&1 | tr -d '\r' \
  >"$work/settings.txt" || true
grep -qF "TOVRIK.ini: Z:$dir" "$work/settings.txt" && ! grep -q "TOVRIK.ini: .*missing" "$work/settings.txt" ||
  fail "cabguard-sim.exe settings does not read TOVRIK.ini in $dir: $(head -3 "$work/settings.txt")"

# Both replays beside the same TOVRIK.ini.
cp "$linux/src/libcabguard.so" "$plain/"
"$linux/replay/cabguard-replay" "$plain" "$plain/run.log" >"$work/replay-linux.txt"
bash "$wine_run" "$dir/cabguard-replay.exe" "Z:$dir/run.log" >"$work/replay-windows.txt" ||
  fail "cabguard-replay.exe on Z:$dir/run.log failed"
cmp -s "$work/replay-linux.txt" "$work/replay-windows.txt" ||
  fail "cabguard-replay.exe in $dir replays otherwise than the Linux build"
[[ -s "$work/replay-windows.txt" ]] || fail "cabguard-replay.exe printed nothing"

if ((failed > 0)); then
  echo "$failed check(s) failed"
  exit 1
fi
echo "cabguard-sim.exe and cabguard-replay.exe work in $dir"
