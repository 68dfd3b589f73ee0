#!/usr/bin/env python3
"""Estimates the cycles of one frame in each mode, and of the floor's, from
a processor model: a figure that neither the machine's load nor its clock
moves, and that, unlike an instruction count, sees the chains of dependent
operations and the pressure on the load and store units.

gdb steps through one steady-state Elapse of each benchmark case (the 600th
frame in that mode of cabguard_bench_instr's run), records every instruction
executed, and llvm-mca runs the recorded sequence once through its model of
the given processor (Zen 3 by default). The model sees no branch
mispredictions and no memory dependencies, so it is a guide for comparing
two builds, not a clock.

Usage: cycles.py <cabguard_bench_instr> [--mcpu CPU]"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Runs inside gdb: stops at the wanted call, then steps to its return,
# writing each instruction's text.
GDB_SCRIPT = r'''
import gdb
gdb.execute("set pagination off")
gdb.execute("set breakpoint pending on")
fn, mode, skip, out_path = "%(fn)s", %(mode)d, %(skip)d, "%(out)s"
gdb.execute("break " + fn)
gdb.execute("run")
hits = 0
while True:
    # Elapse(state, panel, sound): the panel pointer in rdi holds the mode
    # that the previous frame committed.
    if mode < 0 or int(gdb.parse_and_eval(
            "*(int*)(%%d + %(mode_index)d * 4)" %% int(gdb.parse_and_eval("$rdi")))) == mode:
        hits += 1
        if hits == skip:
            break
    gdb.execute("continue")
gdb.execute("delete")
sp = int(gdb.parse_and_eval("$sp"))
with open(out_path, "w") as out:
    for _ in range(200000):
        pc = int(gdb.parse_and_eval("$pc"))
        text = gdb.selected_frame().architecture().disassemble(pc)[0]["asm"]
        out.write(text + "\n")
        if text.startswith("ret") and int(gdb.parse_and_eval("$sp")) == sp:
            break
        gdb.execute("stepi", to_string=True)
gdb.execute("kill")
'''

# The panel element that shows the committed mode (protocol.h).
MODE_INDEX = 254


def trace(program, fn, mode, skip, tmp):
    out = os.path.join(tmp, f"{fn}-{mode}.s")
    script = os.path.join(tmp, "trace.py")
    with open(script, "w") as f:
        f.write(GDB_SCRIPT % {"fn": fn, "mode": mode, "skip": skip, "out": out,
                              "mode_index": MODE_INDEX})
    subprocess.run(["gdb", "-q", "-batch", "-x", script, program],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(out):
        sys.exit(f"cycles.py: gdb stopped at no {fn} in {program}: "
                 "is it cabguard_bench_instr from build-bench/bench?")
    with open(out) as f:
        lines = f.read().splitlines()
    # The model reads plain assembly: no symbol names or comments, and no
    # calls (the called code is in the sequence already, stepped into).
    clean = [re.sub(r"<[^>]*>|#.*", "", line).strip() for line in lines]
    clean = [line for line in clean if line and not line.startswith("call")]
    path = out + ".clean"
    with open(path, "w") as f:
        f.write("\n".join(clean) + "\n")
    return len(lines), path


def model_cycles(path, mcpu):
    result = subprocess.run(["llvm-mca", f"-mcpu={mcpu}", "-iterations=1", path],
                            capture_output=True, text=True)
    if result.returncode != 0:
        first = (result.stderr.strip().splitlines() or ["no message"])[0]
        sys.exit(f"cycles.py: llvm-mca failed for -mcpu={mcpu}: {first}")
    match = re.search(r"Total Cycles:\s+(\d+)", result.stdout)
    if not match:
        sys.exit("llvm-mca printed no cycle count")
    return int(match.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--mcpu", default="znver3")
    args = parser.parse_args()
    if not (os.path.isfile(args.program) and os.access(args.program, os.X_OK)):
        sys.exit(f"cycles.py: {args.program} is not a program; "
                 "scripts/bench.sh builds build-bench/bench/cabguard_bench_instr")
    for tool in ("gdb", "llvm-mca"):
        if shutil.which(tool) is None:
            sys.exit(f"cycles.py needs {tool} (Debian packages gdb and llvm)")
    with tempfile.TemporaryDirectory() as tmp:
        cases = [("floor", "FloorElapse", -1)] + [(f"elapse/{m}", "Elapse", m) for m in range(4)]
        rows = []
        for name, fn, mode in cases:
            count, path = trace(args.program, fn, mode, 600, tmp)
            rows.append((name, count, model_cycles(path, args.mcpu)))
    floor = rows[0][2]
    print(f"{'case':12} {'instructions':>12} {'cycles':>8} {'x floor':>8}   ({args.mcpu} model)")
    for name, count, cycles in rows:
        print(f"{name:12} {count:12d} {cycles:8d} {cycles / floor:8.2f}")


if __name__ == "__main__":
    main()
