#!/usr/bin/env python3
"""Mutation run of the core: how many small faults planted in src/ the unit
tests and the model comparison catch.

    mutate.py [--count N] [--seed S] [--workers W] [--jobs J] [--list]
              [--only FILE] [--out DIR]

Every site under src/ where a relational, arithmetic or logical operator can
be swapped, a literal changed or a statement deleted is listed; a seeded
sample of N of them is drawn. Each worker keeps its own copy of the source
tree and its own build folder (build-mutants/wK/), so a mutant rebuilds only
the objects that depend on the mutated file. A mutant is

  killed      when the build's unit tests (cabguard_tests) fail, or else the
              model comparison (model/diff.py, and the saved cases) disagrees,
              or either runs out of time;
  stillborn   when it does not compile (not counted);
  equivalent  when scripts/mutate-equivalent.txt lists it with the reason no
              test can tell it from the original (not counted);
  survived    otherwise.

The score per folder of src/ is killed / (killed + survived). Results go to
DIR/results.tsv (default build-mutants/) and the summary to standard output.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EQUIVALENT = os.path.join(ROOT, "scripts", "mutate-equivalent.txt")

# Operators, each with what it becomes. The code is clang-formatted, so a
# binary operator stands between blanks and a template's angle brackets or a
# shift never do.
SWAPS = [
    (" < ", " <= "), (" <= ", " < "), (" > ", " >= "), (" >= ", " > "),
    (" == ", " != "), (" != ", " == "),
    (" + ", " - "), (" - ", " + "), (" * ", " / "), (" / ", " * "), (" % ", " * "),
    (" += ", " -= "), (" -= ", " += "),
    (" && ", " || "), (" || ", " && "),
]
LITERAL = re.compile(r"(?<![\w.])(\d+)(\.\d+)?([eE][-+]?\d+)?([uUlLfF]*)(?![\w.])")
BOOLS = [("true", "false"), ("false", "true")]
# A statement that does something and declares nothing: an assignment, an
# increment, or a call, alone on its line.
STATEMENT = re.compile(
    r"^(\s+)(?!return\b|break\b|continue\b|case\b|default\b|else\b|using\b|static_assert\b)"
    r"(?:\+\+|--)?[A-Za-z_][\w.\[\]>()-]*(?:::[\w]+)*\s*"
    r"(?:=[^=]|\+=|-=|\*=|/=|\|=|&=|\+\+|--|\().*;\s*$")
DECLARATION = re.compile(r"^\s*(?:const\s+|static\s+|constexpr\s+)*[\w:<>,]+[*&]?\s+[*&]?\w+\s*(?:[={(\[;]|$)")


def code_part(line):
    """The line without its comment and with string and char literals blanked,
    so that nothing inside them is taken for an operator."""
    out = []
    i = 0
    quote = None
    while i < len(line):
        ch = line[i]
        if quote:
            if ch == "\\":
                out.append("  ")
                i += 2
                continue
            out.append(" " if ch != quote else ch)
            if ch == quote:
                quote = None
        elif ch in "\"'":
            quote = ch
            out.append(ch)
        elif line.startswith("//", i):
            break
        else:
            out.append(ch)
        i += 1
    return "".join(out)


def sites_of(path):
    rel = os.path.relpath(path, ROOT)
    sites = []
    in_block = False
    # An assertion is compiled out of the optimised build the tests run on,
    # so no mutant inside one could be caught: its lines are skipped.
    assert_depth = 0
    with open(path) as f:
        lines = f.read().split("\n")
    for n, line in enumerate(lines, 1):
        stripped = line.strip()
        if in_block:
            if "*/" in stripped:
                in_block = False
            continue
        if stripped.startswith("/*"):
            in_block = "*/" not in stripped
            continue
        if stripped.startswith("#") or stripped.startswith("//") or not stripped:
            continue
        code = code_part(line)
        if assert_depth or re.match(r"\s*assert\(", code):
            assert_depth += code.count("(") - code.count(")")
            assert_depth = max(assert_depth, 0)
            continue
        for old, new in SWAPS:
            start = 0
            while True:
                col = code.find(old, start)
                if col < 0:
                    break
                sites.append((rel, n, col, old, new))
                start = col + 1
        for m in LITERAL.finditer(code):
            text = m.group(0)
            if m.group(2) or m.group(3):
                new = "(" + text + " + 1)" if text not in ("0.0", "0.0F", "0.0f") else "1.0"
            else:
                new = "0" if m.group(1) != "0" else "1"
                new += m.group(4)
            sites.append((rel, n, m.start(), text, new))
        for word, new in BOOLS:
            for m in re.finditer(r"\b%s\b" % word, code):
                sites.append((rel, n, m.start(), word, new))
        if STATEMENT.match(code) and not DECLARATION.match(code) and code.rstrip().endswith(";"):
            sites.append((rel, n, 0, "<statement>", "<deleted>"))
    return sites


def all_sites():
    sites = []
    for folder, _, files in os.walk(os.path.join(ROOT, "src")):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                sites.extend(sites_of(os.path.join(folder, name)))
    sites.sort()
    return sites


def site_id(site):
    rel, n, col, old, new = site
    return "%s:%d:%d %s -> %s" % (rel, n, col + 1, old.strip(), new.strip())


def read_equivalent():
    found = {}
    if os.path.exists(EQUIVALENT):
        for line in open(EQUIVALENT):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            ident, _, reason = line.partition("\t")
            found[ident.strip()] = reason.strip()
    return found


def apply(text_lines, site):
    rel, n, col, old, new = site
    line = text_lines[n - 1]
    if old == "<statement>":
        indent = line[: len(line) - len(line.lstrip())]
        text_lines[n - 1] = indent + ";"
    else:
        assert line[col:col + len(old)] == old, site
        text_lines[n - 1] = line[:col] + new + line[col + len(old):]


class Worker:
    TARGETS = ["cabguard_tests", "cabguard", "cabguard-replay"]

    def __init__(self, index, out, jobs):
        self.dir = os.path.join(out, "w%d" % index)
        self.tree = os.path.join(self.dir, "tree")
        self.build = os.path.join(self.dir, "build")
        self.jobs = jobs
        self.dirty = None

    def prepare(self):
        os.makedirs(self.dir, exist_ok=True)
        def skipped(folder, names):
            top = os.path.abspath(folder) == ROOT
            return [n for n in names
                    if n == "node_modules" or (top and (n.startswith("build") or n == ".git"))]
        shutil.copytree(ROOT, self.tree, ignore=skipped, symlinks=True, dirs_exist_ok=True)
        # The report's charting library is not needed by these targets, but
        # the configure step looks for it.
        nm = os.path.join(ROOT, "sim", "report", "node_modules")
        link = os.path.join(self.tree, "sim", "report", "node_modules")
        if os.path.isdir(nm) and not os.path.exists(link):
            os.symlink(nm, link)
        if not os.path.exists(os.path.join(self.build, "build.ninja")):
            subprocess.run(["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja"],
                           check=True, stdout=subprocess.DEVNULL)
        self.compile()

    def compile(self):
        return subprocess.run(["cmake", "--build", self.build, "-j%d" % self.jobs, "--target"]
                              + self.TARGETS, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def run(self, site, model_args):
        path = os.path.join(self.tree, site[0])
        with open(path) as f:
            original = f.read()
        lines = original.split("\n")
        apply(lines, site)
        with open(path, "w") as f:
            f.write("\n".join(lines))
        try:
            if not self.compile():
                return "stillborn", ""
            try:
                unit = subprocess.run([os.path.join(self.build, "tests", "cabguard_tests"),
                                       "--gtest_fail_fast", "--gtest_brief=1"],
                                      cwd=self.build, capture_output=True, text=True, timeout=300)
            except subprocess.TimeoutExpired:
                return "killed", "unit tests timed out"
            if unit.returncode != 0:
                failed = re.findall(r"\[  FAILED  \] (\S+)", unit.stdout)
                return "killed", "unit: " + (failed[0] if failed else "exit %d" % unit.returncode)
            for args in model_args:
                try:
                    model = subprocess.run([sys.executable, os.path.join(ROOT, "model", "diff.py")]
                                           + args + ["--build", self.build, "--jobs", "1"],
                                           capture_output=True, text=True, timeout=600)
                except subprocess.TimeoutExpired:
                    return "killed", "model timed out"
                if model.returncode != 0:
                    return "killed", "model: " + " ".join(args[:4])
            return "survived", ""
        finally:
            # The original back, newer than the mutant's objects, so that
            # the next compile rebuilds them.
            with open(path, "w") as f:
                f.write(original)


def model_checks(quick):
    checks = [["--seeds", "60" if quick else "300"],
              ["--seeds", "30" if quick else "100", "--first", "100000", "--extreme", "0.4"]]
    repro = os.path.join(ROOT, "model", "repro")
    for name in sorted(os.listdir(repro)):
        if name.endswith(".log"):
            checks.append(["--log", os.path.join(repro, name),
                           "--settings", os.path.join(repro, name[:-4])])
    return checks


def folder_of(rel):
    parts = rel.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--count", type=int, default=400)
    ap.add_argument("--seed", type=int, default=32)
    ap.add_argument("--workers", type=int, default=3)
    ap.add_argument("--jobs", type=int, default=2, help="compile jobs per worker")
    ap.add_argument("--only", help="sample from this file of src/ alone")
    ap.add_argument("--quick", action="store_true", help="fewer model seeds per mutant")
    ap.add_argument("--list", action="store_true", help="print the drawn mutants and stop")
    ap.add_argument("--minutes", type=float,
                    help="start no mutant after this many minutes (the summary says how many ran)")
    ap.add_argument("--out", default=os.path.join(ROOT, "build-mutants"))
    a = ap.parse_args()

    sites = all_sites()
    files = len({s[0] for s in sites})
    pool = [s for s in sites if not a.only or s[0] == a.only]
    drawn = random.Random(a.seed).sample(pool, min(a.count, len(pool)))
    print("%d sites in %d files under src/; %d drawn with seed %d"
          % (len(sites), files, len(drawn), a.seed), flush=True)
    if a.list:
        for s in drawn:
            print(site_id(s))
        return 0
    equivalent = read_equivalent()
    todo = [s for s in drawn if site_id(s) not in equivalent]
    # Each worker takes whole files, so that a file is rebuilt as few times
    # as possible.
    by_file = {}
    for s in todo:
        by_file.setdefault(s[0], []).append(s)
    shares = [[] for _ in range(a.workers)]
    # Files in a seeded random order, so that a run cut short by --minutes
    # is still a sample of every folder.
    order = sorted(by_file)
    random.Random(a.seed).shuffle(order)
    for rel in order:
        min(shares, key=len).extend(by_file[rel])
    os.makedirs(a.out, exist_ok=True)
    workers = [Worker(i, a.out, a.jobs) for i in range(a.workers)]
    with concurrent.futures.ThreadPoolExecutor(a.workers) as ex:
        list(ex.map(Worker.prepare, workers))
    checks = model_checks(a.quick)
    results = []
    lock = threading.Lock()
    tsv = open(os.path.join(a.out, "results.tsv"), "w")

    stop = time.monotonic() + a.minutes * 60 if a.minutes else None

    def work(i):
        for s in shares[i]:
            if stop is not None and time.monotonic() > stop:
                return
            fate, why = workers[i].run(s, checks)
            with lock:
                results.append((s, fate, why))
                tsv.write("%s\t%s\t%s\n" % (site_id(s), fate, why))
                tsv.flush()
                if fate == "survived":
                    print("survived: %s" % site_id(s), flush=True)
                if len(results) % 20 == 0:
                    print("%d of %d mutants run" % (len(results), len(todo)), flush=True)

    with concurrent.futures.ThreadPoolExecutor(a.workers) as ex:
        list(ex.map(work, range(a.workers)))
    ran = len(results)
    for s in drawn:
        if site_id(s) in equivalent:
            results.append((s, "equivalent", equivalent[site_id(s)]))
            tsv.write("%s\tequivalent\t%s\n" % (site_id(s), equivalent[site_id(s)]))
    tsv.close()

    print("\n%d of the %d mutants drawn ran, %d are listed as equivalent"
          % (ran, len(todo), len(drawn) - len(todo)))
    print("%-16s %7s %8s %9s %10s %7s" % ("folder", "killed", "survived", "stillborn",
                                            "equivalent", "score"))
    folders = sorted({folder_of(s[0]) for s, _, _ in results})
    for folder in folders + ["all"]:
        fates = [f for s, f, _ in results if folder == "all" or folder_of(s[0]) == folder]
        k, sv = fates.count("killed"), fates.count("survived")
        score = "%.1f %%" % (100.0 * k / (k + sv)) if k + sv else "-"
        print("%-16s %7d %8d %9d %10d %7s" % (folder, k, sv, fates.count("stillborn"),
                                              fates.count("equivalent"), score))
    return 0


if __name__ == "__main__":
    sys.exit(main())
