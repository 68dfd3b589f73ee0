#!/usr/bin/env bash
# Checks cabguard.dll's binary interface from the file itself, without
# trusting the compiler that built it or the harness: the export table holds
# exactly the sixteen plain names, and every export removes from the stack
# what the host pushed for it (the callee-cleanup convention), as its
# machine code shows.
#   check_abi.sh <objdump> <cabguard.dll>
set -euo pipefail

objdump="${1:?objdump}"
dll="${2:?dll}"

# Bytes each export must remove: its arguments, and for Elapse also the
# hidden pointer to the returned 16-byte record (40 + 4 + 4 + 4).
expected="Load 0
Dispose 0
GetPluginVersion 0
SetVehicleSpec 20
Initialize 4
Elapse 52
SetPower 4
SetBrake 4
SetReverser 4
KeyDown 4
KeyUp 4
HornBlow 4
DoorOpen 0
DoorClose 0
SetSignal 4
SetBeaconData 16"

headers="$("$objdump" -p "$dll")"
image_base="$(awk '$1 == "ImageBase" { print $2; exit }' <<<"$headers")"
[[ -n "$image_base" ]] || { echo "FAIL: no ImageBase in $dll" >&2; exit 1; }

# Export address table (index -> RVA) and name table (index -> name).
exports="$(awk -v base="$image_base" '
  /^Export Address Table -- Ordinal Base/ { mode = "eat"; next }
  /^\[Ordinal\/Name Pointer\] Table/ { mode = "names"; next }
  /^$/ { mode = "" }
  mode == "eat" && /Export RVA/ {
    match($0, /\[ *[0-9]+\]/); i = substr($0, RSTART + 1, RLENGTH - 2) + 0
    for (f = 1; f <= NF; ++f) if ($f == "Export") rva[i] = $(f - 1)
  }
  mode == "eat" && /Forwarder RVA/ { forwarded = 1 }
  mode == "names" && /^\t\[/ {
    match($0, /\[ *[0-9]+\]/); i = substr($0, RSTART + 1, RLENGTH - 2) + 0
    name[i] = $NF; order[n++] = i
  }
  END {
    if (forwarded) print "FORWARDER"
    for (k = 0; k < n; ++k) print name[order[k]], rva[order[k]]
  }' <<<"$headers")"

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

if grep -q FORWARDER <<<"$exports"; then fail "an export is forwarded to another DLL"; fi
got_names="$(awk '$1 != "FORWARDER" { print $1 }' <<<"$exports" | sort)"
want_names="$(awk '{ print $1 }' <<<"$expected" | sort)"
if [[ "$got_names" != "$want_names" ]]; then
  fail "export names differ from the sixteen plain names:"
  diff <(echo "$want_names") <(echo "$got_names") | sed 's/^/  /' || true
fi

# Stack cleanup: from the export's address, every return in the function
# body (up to the next symbol) must remove the expected bytes; a jump out of
# the body (a tail call into shared code) is followed and its returns count
# as the export's.
disasm="$("$objdump" -d --no-show-raw-insn "$dll")"

# A stripped DLL (as released) has no symbols to mark where functions begin.
# Then a function begins at every export, every direct call target, and the
# first real instruction after an unconditional return or jump (code there is
# reached only by a jump, which the walk follows): enough to bound each
# export's body.
if ! grep -qE '^[0-9a-f]+ <[^.][^>]*>:$' <<<"$disasm"; then
  starts="$(
    awk -v base="$image_base" '
      function hex(s,   i, c, v) {
        v = 0; s = tolower(s); sub(/^0x/, "", s)
        for (i = 1; i <= length(s); ++i) { c = index("0123456789abcdef", substr(s, i, 1)); v = v * 16 + c - 1 }
        return v
      }
      $1 != "FORWARDER" { printf "%x\n", hex(base) + hex($2) }' <<<"$exports"
    awk -F'\t' '
      !/^ *[0-9a-f]+:\t/ { next }
      { a = $1; sub(/:.*/, "", a); sub(/^ */, "", a); ins = $2; sub(/^(repz|rep|bnd) +/, "", ins) }
      ins ~ /^(nop|xchg +%ax,%ax|int3|lea +0x0\(%e[sd]i(,%eiz,1)?\),%e[sd]i|mov +%e[sd]i,%e[sd]i)/ { next }
      after { print a; after = 0 }
      ins ~ /^ret/ || ins ~ /^jmp +(0x)?[0-9a-f]+/ { after = 1 }
      ins ~ /^call +(0x)?[0-9a-f]+/ { split(ins, p, / +/); sub(/^0x/, "", p[2]); print p[2] }' <<<"$disasm"
  )"
  disasm="$(awk 'NR == FNR { start[$1] = 1; next }
    /^ *[0-9a-f]+:\t/ { a = $0; sub(/:.*/, "", a); sub(/^ */, "", a)
                        if (a in start) print a " <fn_" a ">:" }
    { print }' <(sort -u <<<"$starts") - <<<"$disasm")"
fi
results="$(awk -v base="$image_base" -v list="$(awk '$1 != "FORWARDER"' <<<"$exports")" '
  function hex(s,   i, c, v) {
    v = 0; s = tolower(s); sub(/^0x/, "", s)
    for (i = 1; i <= length(s); ++i) { c = index("0123456789abcdef", substr(s, i, 1)); v = v * 16 + c - 1 }
    return v
  }
  # Returns found from address a: "n1 n2 ..." (bytes removed), "?" for an
  # indirect jump out, empty when the walk found no way back to the caller.
  function walk(a, depth,   k, end, ins, out, t, m) {
    if (depth > 8 || (a in seen)) return ""
    seen[a] = 1
    if (!(a in idx)) return "?nocode"
    out = ""
    end = (a in labelAt) ? nextLabel[a] : 1e18
    for (k = idx[a]; k < ninsn && (k == idx[a] || !(addr[k] in labelAt)); ++k) {
      ins = text[k]
      sub(/^(repz|rep|bnd) +/, "", ins)
      if (ins ~ /^ret/) {
        m = 0
        if (match(ins, /\$0x[0-9a-f]+/)) m = hex(substr(ins, RSTART + 1, RLENGTH - 1))
        out = out " " m
      } else if (ins ~ /^jmp +\*[^ ]*\(,%[a-z]+,4\)/) {
        # A switch through a jump table: its cases are in this body.
      } else if (ins ~ /^j[a-z]+ +\*/) {
        out = out " ?indirect"
      } else if (ins ~ /^j[a-z]+ +[0-9a-f]+/) {
        split(ins, parts, / +/); t = hex(parts[2])
        if (t < a || t >= end || (t in labelAt && t != a)) out = out walk(t, depth + 1)
      }
      if (ins ~ /^(ret|jmp)/ && k + 1 < ninsn && (addr[k + 1] in labelAt)) break
    }
    return out
  }
  /^[0-9a-f]+ <.*>:$/ { a = hex($1); labelAt[a] = 1; labels[nl++] = a; next }
  /^ *[0-9a-f]+:\t/ {
    a = $0; sub(/:.*/, "", a); sub(/^ */, "", a); a = hex(a)
    t = $0; sub(/^[^\t]*\t/, "", t)
    addr[ninsn] = a; text[ninsn] = t; idx[a] = ninsn; ++ninsn
  }
  END {
    for (i = 0; i < nl; ++i) nextLabel[labels[i]] = (i + 1 < nl) ? labels[i + 1] : 1e18
    b = hex(base); n = split(list, lines, "\n")
    for (i = 1; i <= n; ++i) {
      split(lines[i], f, " ")
      delete seen
      print f[1], walk(b + hex(f[2]), 0)
    }
  }' <<<"$disasm")"

while read -r name bytes; do
  line="$(awk -v n="$name" '$1 == n' <<<"$results")"
  found="${line#"$name"}"
  if [[ -z "${found// /}" ]]; then
    fail "$name: no return found"
    continue
  fi
  for r in $found; do
    if [[ "$r" != "$bytes" ]]; then
      fail "$name: a return removes $r bytes, the host expects $bytes"
      continue 2
    fi
  done
  echo "ok   $name removes $bytes bytes"
done <<<"$expected"

if ((failed > 0)); then
  echo "$failed ABI check(s) failed"
  exit 1
fi
echo "ABI ok: sixteen plain exports with the expected stack cleanup"
