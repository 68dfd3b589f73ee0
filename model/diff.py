#!/usr/bin/env python3
"""Differential run: random call logs through the replayer and the model.

    diff.py [--seeds N] [--first S] [--build DIR] [--jobs J] [--keep DIR]
    diff.py --log LOG --settings DIR [--build DIR]

For every seed a log is generated, replayed on the built plug-in and run
through the model, and the outputs are compared line by line. A difference is
printed as the seed, the log line, and the differing fields: H (handles),
P<index> (panel) or S<index> (sound), each as plug-in/model.
"""

import argparse
import io
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cabguard_model  # noqa: E402
import random_logs  # noqa: E402

MAX_FIELDS = 12


def output_line_numbers(text):
    """Log line number (1-based) of every call that prints a line."""
    numbers = []
    for i, raw in enumerate(text.splitlines(), 1):
        words = raw.split()
        if words and words[0] in ("Elapse", "GetPluginVersion"):
            numbers.append(i)
    return numbers


def field_diff(a, b):
    if a.startswith("V") or b.startswith("V"):
        return ["%s/%s" % (a, b)]
    pa, pb = a.split("|"), b.split("|")
    out = []
    if pa[0].split() != pb[0].split():
        out.append("H %s/%s" % (" ".join(pa[0].split()[1:]), " ".join(pb[0].split()[1:])))
    for tag, xa, xb in (("P", pa[1].split(), pb[1].split()), ("S", pa[2].split(), pb[2].split())):
        for i, (u, v) in enumerate(zip(xa, xb)):
            if u != v:
                out.append("%s%d %s/%s" % (tag, i, u, v))
    return out


def compare(real, model, text, label, limit=3):
    """Returns (frames agreeing, report lines)."""
    ra, mb = real.splitlines(), model.splitlines()
    numbers = output_line_numbers(text)
    report = []
    agree = 0
    for i, (a, b) in enumerate(zip(ra, mb)):
        if a == b:
            agree += 1
            continue
        if len(report) < limit:
            fields = field_diff(a, b)
            more = " ..." if len(fields) > MAX_FIELDS else ""
            report.append("%s line %d: %s%s" % (label, numbers[i] if i < len(numbers) else -1,
                                                " ".join(fields[:MAX_FIELDS]), more))
    if len(ra) != len(mb):
        report.append("%s: %d lines from the plug-in, %d from the model" % (label, len(ra), len(mb)))
    return agree, report


def find_build(build):
    if build:
        return build
    for name in ("build-model", "build"):
        path = os.path.join(os.path.dirname(HERE), name)
        if os.path.exists(os.path.join(path, "replay", "cabguard-replay")):
            return path
    sys.exit("no build folder with replay/cabguard-replay")


def plugin_dir(root, build, settings):
    path = os.path.join(root, settings)
    if not os.path.isdir(path):
        os.makedirs(path)
        shutil.copy(os.path.join(build, "src", "libcabguard.so"), path)
        random_logs.write_settings(settings, path)
    return path


def run_both(build, pdir, text, log_path):
    with open(log_path, "w") as f:
        f.write(text)
    real = subprocess.run([os.path.join(build, "replay", "cabguard-replay"), "--all-elements",
                           pdir, log_path],
                          capture_output=True, text=True)
    buf = []
    cabguard_model.run(pdir, io.StringIO(text), buf.append)
    return real.stdout, "".join(x + "\n" for x in buf), real.returncode, real.stderr


def one_seed(args):
    seed, build, root, keep, extreme = args
    text, settings = random_logs.generate(seed, extreme=extreme)
    pdir = plugin_dir(root, build, settings)
    log_path = os.path.join(root, "seed%d.log" % seed)
    real, model, rc, err = run_both(build, pdir, text, log_path)
    label = "seed %d (%s)" % (seed, settings)
    agree, report = compare(real, model, text, label)
    if rc != 0:
        report.append("%s: replayer exit %d %s" % (label, rc, err.strip()))
    if report and keep:
        shutil.copy(log_path, os.path.join(keep, "seed%d.log" % seed))
    os.remove(log_path)
    return seed, agree, len(model.splitlines()), report


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seeds", type=int, default=200)
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--build")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--keep", help="copy the logs of failing seeds here")
    ap.add_argument("--extreme", type=float, default=0.03,
                    help="share of beacons with out-of-range fields")
    ap.add_argument("--log")
    ap.add_argument("--settings")
    a = ap.parse_args()
    build = find_build(a.build)
    if a.log:
        root = tempfile.mkdtemp(prefix="cabguard-diff-")
        pdir = os.path.join(root, "plugin")
        os.makedirs(pdir)
        shutil.copy(os.path.join(build, "src", "libcabguard.so"), pdir)
        for fname in ("ZEMKA.ini", "TOVRIK.ini"):
            src = os.path.join(a.settings or "", fname)
            if a.settings and os.path.exists(src):
                shutil.copy(src, pdir)
        text = open(a.log).read()
        real, model, rc, err = run_both(build, pdir, text, os.path.join(root, "call.log"))
        agree, report = compare(real, model, text, os.path.basename(a.log), limit=20)
        print("\n".join(report))
        print("%d of %d lines agree" % (agree, len(model.splitlines())))
        shutil.rmtree(root)
        return 1 if report else 0
    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
    root = tempfile.mkdtemp(prefix="cabguard-diff-")
    for name in random_logs.SETTINGS:
        plugin_dir(root, build, name)
    jobs = [(s, build, root, a.keep, a.extreme) for s in range(a.first, a.first + a.seeds)]
    failing = 0
    frames = agree_total = 0
    with multiprocessing.Pool(a.jobs) as pool:
        for seed, agree, total, report in pool.imap(one_seed, jobs):
            frames += total
            agree_total += agree
            if report:
                failing += 1
                print("\n".join(report))
    shutil.rmtree(root)
    print("%d seeds, %d failing; %d of %d output lines agree"
          % (a.seeds, failing, agree_total, frames))
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
