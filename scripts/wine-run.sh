#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in the Wine prefix of the build
# folder (the working directory's build, or $CABGUARD_WINEPREFIX). Never
# offers to install Mono or Gecko. Used as the cross build's test emulator and
# by every test that runs a Windows program.
#   wine-run.sh --warm <build-dir>   create/update the prefix and wait
#   wine-run.sh <program.exe> [args...]
set -euo pipefail

prefix_for() { echo "$(cd "$1" && pwd)/wineprefix"; }

export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY

if [[ "${1:-}" == "--warm" ]]; then
  export WINEPREFIX="$(prefix_for "${2:?build folder}")"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  [[ -f "$WINEPREFIX/system.reg" ]] || { echo "wine prefix $WINEPREFIX not created" >&2; exit 1; }
  exit 0
fi

program="${1:?program}"
shift
if [[ -z "${CABGUARD_WINEPREFIX:-}" ]]; then
  # The program lives somewhere under the build folder: find the folder that
  # holds CMakeCache.txt.
  d="$(cd "$(dirname "$program")" && pwd)"
  while [[ "$d" != "/" && ! -f "$d/CMakeCache.txt" ]]; do d="$(dirname "$d")"; done
  [[ -f "$d/CMakeCache.txt" ]] || d="$(pwd)"
  CABGUARD_WINEPREFIX="$d/wineprefix"
fi
export WINEPREFIX="$CABGUARD_WINEPREFIX"
mkdir -p "$WINEPREFIX"
# Wine's background processes (the server, services) inherit the program's
# output handles and keep them open until the server exits, seconds later: a
# caller reading a pipe would wait for them. So the program writes to files,
# and this script copies them to its own output once the program has ended.
out="$(mktemp "${TMPDIR:-/tmp}/cabguard-wine-XXXXXX")"
trap 'rm -f "$out" "$out.err"' EXIT
status=0
wine "$program" "$@" >"$out" 2>"$out.err" || status=$?
cat "$out"
cat "$out.err" >&2
exit "$status"
