#!/usr/bin/env bash
# Checks that each Windows image needs only DLLs every Windows has: the C and
# C++ runtimes are linked in, so a vehicle author installs nothing else.
#   check_deps.sh <objdump> <file.dll|file.exe>...
set -euo pipefail

objdump="${1:?objdump}"
shift
allowed="kernel32.dll msvcrt.dll"

failed=0
for image in "$@"; do
  [[ -f "$image" ]] || { echo "FAIL: no file $image"; failed=1; continue; }
  names="$("$objdump" -p "$image" | awk '/DLL Name:/ { print $3 }')"
  [[ -n "$names" ]] || { echo "FAIL: $image imports nothing (not a Windows image?)"; failed=1; continue; }
  for dll in $names; do
    lower="$(tr 'A-Z' 'a-z' <<<"$dll")"
    if [[ " $allowed " != *" $lower "* ]]; then
      echo "FAIL: $(basename "$image") needs $dll"
      failed=1
    fi
  done
  echo "$(basename "$image") needs only:" $names
done
exit "$failed"
