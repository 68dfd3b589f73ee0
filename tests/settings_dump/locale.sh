#!/usr/bin/env bash
# Reads the settings cases under a process locale whose decimal separator is
# a comma and compares the result with the reading in the "C" locale: a value
# such as 2.9 must read as 2.9, not 2, whatever locale the host has set.
#   locale.sh <linux-dump> <cases-dir> <work-dir> [<windows-dump.exe> <wineprefix>]
# The Linux locale is generated into <work-dir> from the system's locale
# sources (Debian's "locales" package), so nothing is installed system-wide.
set -euo pipefail

linux_dump="$1"
cases_dir="$2"
work="$3"
win_dump="${4:-}"

rm -rf "$work"
mkdir -p "$work/locales"
if ! localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" >"$work/localedef.log" 2>&1; then
  # localedef warns on some sources yet writes the locale; only a missing one fails.
  [[ -d "$work/locales/de_DE.UTF-8" ]] ||
    { cat "$work/localedef.log" >&2; echo "cannot generate de_DE.UTF-8 (install the locales package)" >&2; exit 1; }
fi

args=()
win_args=()
for dir in "$cases_dir"/*/; do
  dir="${dir%/}"
  args+=("$(basename "$dir")" "$dir/")
  win_args+=("$(basename "$dir")" "Z:$dir/")
done

"$linux_dump" "${args[@]}" >"$work/c.txt"
LOCPATH="$work/locales" "$linux_dump" --locale de_DE.UTF-8 "${args[@]}" >"$work/comma.txt"
diff -u --label C "$work/c.txt" --label de_DE.UTF-8 "$work/comma.txt" ||
  { echo "the Linux build reads the settings differently under a decimal-comma locale" >&2; exit 1; }
echo "$(grep -c '^== ' "$work/c.txt") cases read alike by the Linux build in C and de_DE.UTF-8"

if [[ -n "$win_dump" ]]; then
  export WINEPREFIX="$5" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  unset DISPLAY
  wine "$win_dump" --locale German "${win_args[@]}" | tr -d '\r' >"$work/windows-comma.txt"
  diff -u --label linux-C "$work/c.txt" --label windows-German "$work/windows-comma.txt" ||
    { echo "the Windows build reads the settings differently under a decimal-comma locale" >&2; exit 1; }
  echo "and alike by the Windows build under the German locale"
fi
