#!/usr/bin/env python3
"""Two Linux builds against each other on seeded random call logs.

    two_builds.py --old DIR --new DIR [--seeds N] [--first S] [--jobs J]
                  [--extreme X]

A change that is meant to make the plug-in faster, not different, must leave
every output as it was: each seed's log (with the settings folder it chose)
is replayed on the old build's libcabguard.so and on the new one's, each by
its own build's replayer, and the two outputs must be the same to the byte.
Faster than the model, so it can run many more seeds. Prints the first
differing line of a failing seed.
"""

import argparse
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import random_logs  # noqa: E402


def replay(build, root, name, settings, log):
    path = os.path.join(root, name)
    os.makedirs(path)
    shutil.copy(os.path.join(build, "src", "libcabguard.so"), path)
    random_logs.write_settings(settings, path)
    program = os.path.join(build, "replay", "cabguard-replay")
    # Every element of every frame; a replayer from before --all-elements
    # prints them so by default.
    helptext = subprocess.run([program, "--help"], capture_output=True).stdout
    whole = ["--all-elements"] if b"--all-elements" in helptext else []
    out = subprocess.run([program] + whole + [path, log], capture_output=True)
    shutil.rmtree(path)
    return out


def one_seed(args):
    seed, old, new, extreme = args
    text, settings = random_logs.generate(seed, extreme=extreme)
    with tempfile.TemporaryDirectory(prefix="cabguard-two-") as tmp:
        log = os.path.join(tmp, "seed.log")
        with open(log, "w") as f:
            f.write(text)
        a = replay(old, tmp, "old", settings, log)
        b = replay(new, tmp, "new", settings, log)
    lines = a.stdout.count(b"\n")
    if a.returncode == 0 and b.returncode == 0 and a.stdout == b.stdout:
        return seed, lines, None
    la, lb = a.stdout.splitlines(), b.stdout.splitlines()
    first = next((i for i, (x, y) in enumerate(zip(la, lb)) if x != y), min(len(la), len(lb)))
    report = "seed %d (%s): exit %d/%d, outputs differ from output line %d" % (
        seed, settings, a.returncode, b.returncode, first + 1)
    if first < min(len(la), len(lb)):
        report += "\n  old: %s\n  new: %s" % (la[first].decode(errors="replace"),
                                              lb[first].decode(errors="replace"))
    return seed, lines, report


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--seeds", type=int, default=1000)
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--extreme", type=float, default=0.03,
                    help="share of beacons with out-of-range fields")
    a = ap.parse_args()
    old, new = os.path.abspath(a.old), os.path.abspath(a.new)
    for build in (old, new):
        for part in (("src", "libcabguard.so"), ("replay", "cabguard-replay")):
            if not os.path.isfile(os.path.join(build, *part)):
                sys.exit("two_builds.py: %s has no %s: build it first (targets cabguard "
                         "and cabguard-replay)" % (build, os.path.join(*part)))
    work = [(s, old, new, a.extreme) for s in range(a.first, a.first + a.seeds)]
    failing = 0
    lines = 0
    with multiprocessing.Pool(a.jobs) as pool:
        for seed, n, report in pool.imap_unordered(one_seed, work, chunksize=4):
            lines += n
            if report:
                failing += 1
                if failing <= 10:
                    print(report, flush=True)
    print("%d seeds, %d failing; %d output lines compared" % (a.seeds, failing, lines))
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
