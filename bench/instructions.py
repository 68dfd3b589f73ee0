#!/usr/bin/env python3
"""Runs cabguard_bench_instr under callgrind and prints the instructions per
call of every case, and each frame case as a multiple of the floor's.

Usage: instructions.py <cabguard_bench_instr> [output folder]
       instructions.py --check <budgets file> <cabguard_bench_instr>

With --check it prints each case beside its budget and exits 1 when a case
takes more instructions per call than its budget, or when a case has no
budget or a budget no case (bench/instruction_budgets.txt says how to set
one)."""
import glob
import math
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


def case_order(name):
    return (name.split("/")[0], [int(p) if p.isdigit() else p for p in name.split("/")])


def read_budgets(path):
    """Case name -> instructions per call, from lines 'case budget' ('#' starts
    a comment)."""
    budgets = {}
    with open(path) as f:
        for n, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) != 2 or not words[1].isdigit() or words[0] in budgets:
                sys.exit(f"{path}:{n}: expected 'case budget' once per case, got: {line.strip()}")
            budgets[words[0]] = int(words[1])
    return budgets


def check(budgets_path, program):
    budgets = read_budgets(budgets_path)
    with tempfile.TemporaryDirectory() as tmp:
        per_call = counts(program, tmp)
    over = []
    print(f"{'case':24} {'instructions':>12} {'budget':>8} {'used':>6}")
    for name in sorted(set(per_call) | set(budgets), key=case_order):
        ir, budget = per_call.get(name), budgets.get(name)
        if ir is None:
            print(f"{name:24} {'no case':>12} {budget:8}")
            over.append(f"{name}: a budget for a case that no longer runs")
        elif budget is None:
            print(f"{name:24} {ir:12.1f} {'none':>8}")
            over.append(f"{name}: no budget ({math.ceil(ir * 1.1)} would be the count + 10 %)")
        else:
            print(f"{name:24} {ir:12.1f} {budget:8} {100 * ir / budget:5.0f}%")
            if ir > budget:
                over.append(f"{name}: {ir:.1f} instructions per call, budget {budget}")
    if over:
        print("\ninstruction budgets exceeded or missing:\n  " + "\n  ".join(over))
        print(f"(a budget changes only with a reason: see {budgets_path})")
        return 1
    print(f"\n{len(budgets)} cases within their instruction budgets")
    return 0


def main(program, out_dir=None):
    with tempfile.TemporaryDirectory() as tmp:
        per_call = counts(program, out_dir or tmp)
    floor = per_call.get("floor")
    if not floor:
        sys.exit("no floor count")
    print(f"{'case':24} {'instructions':>12} {'x floor':>9}")
    for name in sorted(per_call, key=case_order):
        ir = per_call[name]
        ratio = "" if name.startswith(("beacon", "segmentRun")) else f"{ir / floor:9.2f}"
        print(f"{name:24} {ir:12.1f} {ratio:>9}")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2], sys.argv[3]))
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    main(*sys.argv[1:3])
