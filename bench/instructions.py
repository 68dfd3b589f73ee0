#!/usr/bin/env python3
"""Runs cabguard_bench_instr under callgrind and prints the instructions per
call of every case, and each frame case as a multiple of the floor's.

Usage: instructions.py <cabguard_bench_instr> [output folder]"""
import glob
import os
import subprocess
import sys
import tempfile


def counts(program, out_dir):
    base = os.path.join(out_dir, "callgrind.out")
    for old in glob.glob(base + ".*"):
        os.remove(old)  # a kept folder holds one run only
    subprocess.run(
        ["valgrind", "--tool=callgrind", "--collect-atstart=no",
         "--toggle-collect=Elapse", "--toggle-collect=SetBeaconData",
         "--toggle-collect=FloorElapse", f"--callgrind-out-file={base}.%p",
         program],
        check=True, stderr=subprocess.DEVNULL)
    per_call = {}
    for path in glob.glob(base + ".*"):
        label = total = None
        with open(path) as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    label = line.split("Client Request: ", 1)[1].strip()
                elif line.startswith(("summary:", "totals:")):
                    total = int(line.split()[1])
        if label is None or total is None:
            continue  # the final dump at exit
        name, calls = label.rsplit(" ", 1)
        per_call[name] = total / int(calls)
    return per_call


def main(program, out_dir=None):
    with tempfile.TemporaryDirectory() as tmp:
        per_call = counts(program, out_dir or tmp)
    floor = per_call.get("floor")
    if not floor:
        sys.exit("no floor count")
    print(f"{'case':24} {'instructions':>12} {'x floor':>9}")
    for name in sorted(per_call, key=lambda n: (n.split("/")[0], [int(p) if p.isdigit()
                                                                    else p for p in n.split("/")])):
        ir = per_call[name]
        ratio = "" if name.startswith(("beacon", "segmentRun")) else f"{ir / floor:9.2f}"
        print(f"{name:24} {ir:12.1f} {ratio:>9}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(*sys.argv[1:3])
