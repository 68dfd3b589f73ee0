#!/usr/bin/env bash
# cabguard-sim.exe under Wine as a Windows user meets it: /? is --help, no
# arguments with the output going to files never waits for a key, the
# folders of killed runs in %TEMP% go at the next start (and nothing else),
# and a scenario saved as UTF-16 is named as such.
# Usage: windows_cli.sh CABGUARD-SIM.EXE WINEPREFIX WORK-DIR
set -uo pipefail
exe="$1"
export CABGUARD_WINEPREFIX="$2"
work="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine_run() { bash "$here/../../scripts/wine-run.sh" "$@"; }
rm -rf "$work" && mkdir -p "$work"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Windows programs write to files here, never to a pipe.
run() {
  wine_run "$exe" "$@" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  tr -d '\r' <"$work/out.txt" >"$work/out" && tr -d '\r' <"$work/err.txt" >"$work/err"
}

run '/?'
[[ $status == 0 ]] || fail "/?: status $status"
grep -q '^Exit status (every command):' "$work/out" || fail "/? shows no help: $(cat "$work/out")"

run
[[ $status == 2 ]] || fail "no arguments, output to a file: status $status"
grep -q 'cabguard-sim: ' "$work/err" || fail "no arguments: $(cat "$work/err")"
grep -q 'Press any key' "$work/out" && fail "no arguments with the output in a file waits for a key"

temp="$(ls -d "$CABGUARD_WINEPREFIX"/drive_c/users/*/Temp | grep -v Public | head -1)"
[[ -d "$temp" ]] || fail "no Temp folder in the Wine prefix"
stale="$temp/cabguard-sim-4000000000-abc123"
kept=("$temp/cabguard-sim-keep00-abc123" "$temp/cabguard-sweep-4000000000-abc123")
mkdir -p "$stale" "${kept[@]}" && echo x >"$stale/cabguard.dll"
run decode 6 600045
[[ $status == 0 ]] || fail "decode: status $status"
[[ -e "$stale" ]] && fail "the folder of an ended run is still in %TEMP%"
for k in "${kept[@]}"; do
  [[ -d "$k" ]] || fail "removed $k, which no run of cabguard-sim left"
  rmdir "$k"
done

printf '\xff\xfe{\0"\0n\0a\0m\0e\0"\0:\0 \0"\0x\0"\0}\0' >"$work/notepad.json"
run validate 'Z:'"$work/notepad.json"
[[ $status == 3 ]] || fail "UTF-16 scenario: status $status"
grep -q 'saved as UTF-16.*save it as UTF-8' "$work/out" || fail "UTF-16 scenario: $(cat "$work/out")"

[[ $failed == 0 ]] && echo "cabguard-sim.exe behaves as a Windows command"
exit $failed
