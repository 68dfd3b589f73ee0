#!/usr/bin/env bash
# Builds the two release archives from finished build folders, twice, and
# checks them as a user gets them: unpacked in a temporary folder away from
# the build tree.
#   check_packages.sh <windows-build> <linux-build>
# - both packings give the same bytes;
# - every file is in SHA256SUMS and matches it;
# - the zip's DLL is stripped and passes the ABI and dependency checks, and
#   its tools need only system DLLs;
# - README.txt lists every file of each package, and every page of their
#   docs/, opened from the unpacked folder in headless Chromium, shows its
#   images and links only to files the package holds;
# - ZEMKA.ini and TOVRIK.ini, read by both builds, give exactly the defaults;
# - cabguard-sim.exe from the zip runs every bundled example under Wine with
#   the DLL beside it and prints the Linux build's summary; a call log it
#   records replays alike on both packages' cabguard-replay;
# - the zip's cabguard-rec.dll, between the zip's cabguard-replay.exe and its
#   DLL, passes on exactly the DLL's outputs and writes a log that the Linux
#   archive's cabguard-replay --check finds in agreement;
# - the Linux archive's cabguard-sim runs the examples with the build
#   folders hidden, and each tool fails, naming the package, when its
#   plug-in is taken away.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
win="$(cd "${1:?windows build}" && pwd)"
linux="$(cd "${2:?linux build}" && pwd)"
objdump="$(awk -F= '/^CABGUARD_OBJDUMP:/ { print $2 }' "$win/CMakeCache.txt")"
export CABGUARD_WINEPREFIX="$win/wineprefix"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}"

work="$(mktemp -d "${TMPDIR:-/tmp}/cabguard-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
wine_run() { bash "$root/scripts/wine-run.sh" "$@"; }

# Two packings of each build.
for build in "$win" "$linux"; do
  for n in 1 2; do
    cpack --config "$build/CPackConfig.cmake" -B "$work/pack$n" >"$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log"; echo "FAIL: cpack in $build"; exit 1; }
  done
done
zip_name="$(cd "$work/pack1" && ls cabguard-*-win32.zip)"
tgz_name="$(cd "$work/pack1" && ls cabguard-*-linux-*.tar.gz)"
for archive in "$zip_name" "$tgz_name"; do
  if cmp -s "$work/pack1/$archive" "$work/pack2/$archive"; then
    echo "ok   $archive: two packings are identical"
  else
    fail "$archive differs between two packings"
  fi
done

mkdir "$work/unpacked"
(cd "$work/unpacked" && python3 -m zipfile -e "$work/pack1/$zip_name" . && tar xzf "$work/pack1/$tgz_name")
w="$work/unpacked/${zip_name%.zip}"
l="$work/unpacked/${tgz_name%.tar.gz}"
# Unzipping keeps no modes; a Linux user's unzip would.
chmod +x "$w"/*.exe "$w"/cabguard.dll "$w"/cabguard-rec.dll

for pkg in "$w" "$l"; do
  name="$(basename "$pkg")"
  listed="$(awk '{ print $2 }' "$pkg/SHA256SUMS")"
  present="$(cd "$pkg" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)"
  [[ "$listed" == "$present" ]] || fail "$name: SHA256SUMS does not list exactly the files"
  (cd "$pkg" && sha256sum --quiet -c SHA256SUMS) || fail "$name: a file does not match SHA256SUMS"
  for f in ZEMKA.ini TOVRIK.ini cabguard-rec.ini LICENSE.txt docs/installing.md docs/installing.html \
           examples/pattern_stop/pattern_stop.json docs/examples/late.json; do
    [[ -s "$pkg/$f" ]] || fail "$name: no $f"
  done
done
echo "ok   checksums and contents"

# README.txt names every file and folder of the release it is in, and every
# page of the release's docs works from the unpacked folder in a browser.
for pkg in "$w" "$l"; do
  name="$(basename "$pkg")"
  named="$(sed -n '/^What is in this folder/,/^Start with/p' "$pkg/README.txt" | tr -s ' ,()\t' '\n')"
  for entry in "$pkg"/*; do
    e="$(basename "$entry")"
    [[ -d "$entry" ]] && e="$e/"
    grep -qxF -- "$e" <<<"$named" || fail "$name: README.txt does not list $e"
  done
  node "$root/tests/package/docs_pages.mjs" "$pkg" "$root/sim/report/node_modules" ||
    fail "$name: a page of docs/ has a missing image or a broken link"
done
((failed > 0)) || echo "ok   README.txt lists every file; every page of docs/ shows its images and links within the release"

# The zip's DLL and recorder.
for dll in cabguard.dll cabguard-rec.dll; do
  if "$objdump" -h "$w/$dll" | grep -q '\.debug_'; then fail "$dll keeps debug sections"; fi
  bash "$root/tests/win/check_abi.sh" "$objdump" "$w/$dll" | tail -1 || fail "ABI of the zip's $dll"
done
bash "$root/tests/win/check_deps.sh" "$objdump" "$w/cabguard.dll" "$w/cabguard-rec.dll" \
  "$w/cabguard-sim.exe" "$w/cabguard-replay.exe" || fail "dependencies of the zip's images"

# The shipped settings files read as the defaults, by both builds.
mkdir "$work/none"
"$linux/tests/settings_dump/settings_dump" defaults "$work/none/" >"$work/defaults.txt"
"$linux/tests/settings_dump/settings_dump" defaults "$l/" >"$work/linux-settings.txt"
wine_run "$win/tests/win/settings_dump/settings_dump.exe" defaults "Z:$w/" | tr -d '\r' \
  >"$work/windows-settings.txt"
diff -u "$work/defaults.txt" "$work/linux-settings.txt" || fail "Linux reads the shipped settings as other than the defaults"
diff -u "$work/defaults.txt" "$work/windows-settings.txt" || fail "Windows reads the shipped settings as other than the defaults"
echo "ok   the shipped ZEMKA.ini and TOVRIK.ini give exactly the defaults on both builds"

# The examples: the Linux build, the zip's tools under Wine, the Linux archive
# with the build folders out of sight.
hide_builds() {
  # A private mount namespace in which the build folders are empty; where
  # that is not allowed, the run goes on with them present.
  local cmd="$*"
  if unshare -m true 2>/dev/null; then
    unshare -m bash -c "mount -t tmpfs none '$linux' && mount -t tmpfs none '$win' && $cmd"
  else
    echo "note: cannot hide the build folders here (no mount namespace); running beside them" >&2
    bash -c "$cmd"
  fi
}
for dir in "$l"/examples/*/; do
  ex="$(basename "$dir")"
  before=$failed
  scenario="examples/$ex/$ex.json"
  "$linux/sim/cabguard-sim" run "$l/$scenario" >"$work/$ex.build.txt"
  (cd "$w" && wine_run "$w/cabguard-sim.exe" run "$scenario" --record "$ex.log") | tr -d '\r' |
    sed '/^call log: /d' >"$work/$ex.zip.txt"
  hide_builds "cd '$l' && ./cabguard-sim run '$scenario'" >"$work/$ex.tgz.txt"
  diff -u "$work/$ex.build.txt" "$work/$ex.zip.txt" || fail "$ex: the zip's cabguard-sim.exe prints another summary"
  diff -u "$work/$ex.build.txt" "$work/$ex.tgz.txt" || fail "$ex: the Linux archive's cabguard-sim prints another summary"
  grep -q "interventions\|frames" "$work/$ex.build.txt" || fail "$ex: no summary"
  hide_builds "cd '$l' && ./cabguard-replay '$w/$ex.log'" >"$work/$ex.replay-linux.txt"
  (cd "$w" && wine_run "$w/cabguard-replay.exe" "$ex.log") >"$work/$ex.replay-windows.txt"
  cmp -s "$work/$ex.replay-linux.txt" "$work/$ex.replay-windows.txt" ||
    fail "$ex: the two packages' cabguard-replay differ on the recorded log"
  [[ -s "$work/$ex.replay-linux.txt" ]] || fail "$ex: the replay printed nothing"
  ((failed > before)) || echo "ok   $ex: the same summary from the build, the zip (Wine) and the Linux archive; the same replay"
done

# The zip's recorder as a vehicle would load it, with its sample settings:
# the host gets the DLL's outputs, and the log checks on the Linux archive.
ex=pattern_stop
(cd "$w" && wine_run "$w/cabguard-replay.exe" --library cabguard-rec.dll "$ex.log") \
  >"$work/$ex.recorded-windows.txt"
cmp -s "$work/$ex.replay-windows.txt" "$work/$ex.recorded-windows.txt" ||
  fail "the zip's cabguard-rec.dll passes on other outputs than its DLL gives"
recorded=("$w"/cabguard-logs/cabguard-*.log)
if [[ ${#recorded[@]} -eq 1 && -s "${recorded[0]}" && ! -e "$w/cabguard-logs/cabguard-rec-problem.txt" ]]; then
  hide_builds "cd '$l' && ./cabguard-replay --check '${recorded[0]}'" >"$work/recorded-check.txt" ||
    fail "the recorder's log does not check on the Linux archive: $(cat "$work/recorded-check.txt")"
else
  fail "the zip's recorder wrote no single log: $(ls "$w/cabguard-logs" 2>&1)"
fi
((failed > 0)) || echo "ok   the zip's recorder passes on the DLL's outputs; its log checks on the Linux archive"

# Each tool loads the plug-in beside itself, not one from elsewhere.
mv "$w/cabguard.dll" "$w/moved.dll"
mv "$l/libcabguard.so" "$l/moved.so"
(cd "$w" && wine_run "$w/cabguard-sim.exe" run examples/pattern_stop/pattern_stop.json) \
  >/dev/null 2>"$work/missing-w.txt" && fail "the zip's cabguard-sim.exe ran without its DLL"
(cd "$l" && ./cabguard-sim run examples/pattern_stop/pattern_stop.json) \
  >/dev/null 2>"$work/missing-l.txt" && fail "the archive's cabguard-sim ran without its library"
grep -qF "$(basename "$w")\\cabguard.dll" "$work/missing-w.txt" || fail "no message naming cabguard.dll: $(cat "$work/missing-w.txt")"
grep -q "$l/libcabguard.so" "$work/missing-l.txt" || fail "no message naming $l/libcabguard.so: $(cat "$work/missing-l.txt")"
echo "ok   without the plug-in beside them the tools stop and say which file is missing"

if ((failed > 0)); then
  echo "$failed package check(s) failed"
  exit 1
fi
echo "packages ok: $zip_name, $tgz_name"
