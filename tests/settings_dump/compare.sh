#!/usr/bin/env bash
# Reads the same settings files with the Linux dump and with the Windows dump
# under Wine and compares the two outputs byte for byte.
#   compare.sh <linux-dump> <windows-dump.exe> <cases-dir> <generated-dir> <wineprefix>
# Every folder of <cases-dir> is a case; the cases too large or too odd to keep
# in the repository are written to <generated-dir> first.
set -euo pipefail

linux_dump="$1"
win_dump="$2"
cases_dir="$3"
gen_dir="$4"
export CABGUARD_WINEPREFIX="$5"
wine_run="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/wine-run.sh"

[[ -f "$win_dump" ]] || { echo "no Windows dump at $win_dump (build the Windows cross build first)" >&2; exit 1; }

# Bytes from a fixed linear congruential sequence, so the "binary" case is the
# same on every run.
junk() {
  local n="$1" seed="$2" i byte out=""
  for ((i = 0; i < n; i++)); do
    seed=$(((seed * 1103515245 + 12345) % 2147483648))
    printf -v byte '\\x%02x' $(((seed >> 16) % 256))
    out+=$byte
  done
  printf '%b' "$out"
}

repeat() { local s="$1" n="$2"; head -c "$n" /dev/zero | tr '\0' "$s"; }

rm -rf "$gen_dir"
mkdir -p "$gen_dir/long_lines" "$gen_dir/binary" "$gen_dir/large_file"
{
  printf '[SetSpec]\n'
  repeat x 70000; printf '\n'
  printf 'MaxSpd='; repeat 1 5000; printf '\n'
  repeat k 5000; printf '=1\n'
  printf 'RTimeB4=   '; repeat ' ' 100000; printf '2.5'; repeat ' ' 100000; printf '\n'
  printf '[Disp]\nZM_Sec_num='; repeat 1 5000; printf '\nSpd5k=1\n'
} >"$gen_dir/long_lines/ZEMKA.ini"
{
  printf '[MaxSpd]\nSpeed='; repeat 9 300000; printf '\n[SetSpec]\n'
  printf 'RTime=4'; repeat y 200000; printf '\n'
} >"$gen_dir/long_lines/TOVRIK.ini"
{
  junk 3000 7
  printf '\n[SetSpec]\nMaxSpd=8'; junk 40 11; printf '\nRTimeB4=3.5\n'
  junk 2000 13
  printf '\n[Disp]\nSpd5k=1\n'
} >"$gen_dir/binary/ZEMKA.ini"
{
  printf '[MaxSpd]\nSpeed=12'; junk 500 17; printf '\n'
  junk 3000 19
} >"$gen_dir/binary/TOVRIK.ini"
{
  key="$(repeat z 500)"
  for ((i = 0; i < 2000; i++)); do printf '[S%d]\n%s=1\n' "$i" "$key"; done
  printf '[SetSpec]\nMaxSpd=64\n[Disp]\nZM_Crss_num=9\n'
} >"$gen_dir/large_file/ZEMKA.ini"

linux_args=()
win_args=()
for dir in "$cases_dir"/*/ "$gen_dir"/*/; do
  dir="${dir%/}"
  name="$(basename "$dir")"
  linux_args+=("$name" "$dir/")
  win_args+=("$name" "Z:$dir/")
done

linux_out="$gen_dir/linux.txt"
win_out="$gen_dir/windows.txt"
"$linux_dump" "${linux_args[@]}" >"$linux_out"
bash "$wine_run" "$win_dump" "${win_args[@]}" | tr -d '\r' >"$win_out"

if diff -u --label linux "$linux_out" --label windows "$win_out"; then
  echo "$(grep -c '^== ' "$linux_out") cases read alike by both builds"
else
  echo "the builds read the settings differently (see above; files in $gen_dir)" >&2
  exit 1
fi
