#!/usr/bin/env python3
"""Runs every shell example of the documents and compares what it prints.

An example is a code block (indented by four spaces, or fenced) whose lines
that start with "$ " are commands; the lines after a command, up to the next
command or the end of the block, are what it must print (standard output and
standard error together). In an expected line, "[..]" stands for any text
within the line; a line that is only "[...]" stands for any number of lines.
A last line "[exit status N]" says that the command ends with status N;
without it the command must end with 0.

A block that follows an HTML comment "<!-- file: PATH -->" (with only blank
lines between) shows a file that the repository ships: it must equal PATH.

The commands run as written, with bash, from a folder laid out like a fresh
checkout: every top-level entry of the source tree is linked into a new
temporary folder, except the build folders, and "build" there is the build
folder under test. So "build/sim/cabguard-sim" is the emulator of that build
and "sim/examples/..." the bundled examples. The commands of one block share
their folder (a file one writes, the next may read); each block gets its own.

Usage: doc_examples.py --source DIR --build DIR [FILE.md ...]
(by default README.md and every docs/*.md)
Exit status 0 when every example prints what its block says, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ANY_LINES = "[...]"
ANY_TEXT = "[..]"
STATUS = re.compile(r"^\[exit status (-?\d+)\]$")
FILE_MARK = re.compile(r"^<!--\s*file:\s*(\S+)\s*-->\s*$")
LEFT_OUT = {".git", "build", "build-win", "build-san", "out"}


class Example:
    def __init__(self, doc, line):
        self.doc = doc
        self.line = line  # 1-based line of the command in the document
        self.command = ""
        self.expected = []
        self.status = 0


class ShownFile:
    def __init__(self, doc, line, path, lines):
        self.doc = doc
        self.line = line
        self.path = path
        self.lines = lines


def code_blocks(lines):
    """Yields (first line number, block lines, the line before the block)."""
    i = 0
    n = len(lines)
    previous = ""
    while i < n:
        line = lines[i]
        fence = re.match(r"^(\s*)(```+|~~~+)", line)
        if fence:
            indent = len(fence.group(1))
            marker = fence.group(2)
            start = i + 1
            j = start
            while j < n and not lines[j].strip().startswith(marker):
                j += 1
            block = [l[indent:] if l[:indent].strip() == "" else l.lstrip() for l in lines[start:j]]
            yield start + 1, block, previous
            previous = ""
            i = j + 1
            continue
        if line.startswith("    ") and (i == 0 or lines[i - 1].strip() == "" or
                                         FILE_MARK.match(lines[i - 1])):
            start = i
            j = i
            while j < n and (lines[j].startswith("    ") or lines[j].strip() == ""):
                j += 1
            while j > start and lines[j - 1].strip() == "":
                j -= 1
            yield start + 1, [l[4:] for l in lines[start:j]], previous
            previous = ""
            i = j
            continue
        if line.strip():
            previous = line.strip()
        i += 1


def parse(doc, text):
    examples = []
    shown = []
    lines = text.split("\n")
    for first, block, previous in code_blocks(lines):
        mark = FILE_MARK.match(previous)
        if mark:
            shown.append(ShownFile(doc, first, mark.group(1), block))
            continue
        if not any(l.startswith("$ ") for l in block):
            continue
        group = []
        current = None
        for k, l in enumerate(block):
            if l.startswith("$ "):
                current = Example(doc, first + k)
                current.command = l[2:]
                group.append(current)
            elif current is None:
                continue  # text before the first command (a file shown, say)
            elif current.command.endswith("\\") and not current.expected:
                current.command = current.command[:-1] + "\n" + l
            else:
                current.expected.append(l)
        for e in group:
            while e.expected and e.expected[-1].strip() == "":
                e.expected.pop()
            if e.expected:
                status = STATUS.match(e.expected[-1].strip())
                if status:
                    e.status = int(status.group(1))
                    e.expected.pop()
        examples.append(group)
    return examples, shown


def line_matches(pattern, actual):
    if ANY_TEXT not in pattern:
        return pattern.rstrip() == actual.rstrip()
    parts = [re.escape(p) for p in pattern.rstrip().split(ANY_TEXT)]
    return re.fullmatch(".*?".join(parts), actual.rstrip()) is not None


def output_matches(expected, actual):
    """Matches lines, where an ANY_LINES line takes any number of lines."""
    memo = {}

    def at(i, j):
        key = (i, j)
        if key in memo:
            return memo[key]
        if i == len(expected):
            result = j == len(actual)
        elif expected[i].strip() == ANY_LINES:
            result = any(at(i + 1, k) for k in range(j, len(actual) + 1))
        else:
            result = j < len(actual) and line_matches(expected[i], actual[j]) and at(i + 1, j + 1)
        memo[key] = result
        return result

    return at(0, 0)


def lay_out_checkout(source, build, into):
    for entry in sorted(os.listdir(source)):
        if entry in LEFT_OUT:
            continue
        os.symlink(os.path.join(source, entry), os.path.join(into, entry))
    os.symlink(build, os.path.join(into, "build"))


def run_group(group, source, build):
    failures = []
    folder = tempfile.mkdtemp(prefix="cabguard-doc-")
    try:
        lay_out_checkout(source, build, folder)
        env = dict(os.environ, LC_ALL="C", TZ="UTC", COLUMNS="100")
        for e in group:
            done = subprocess.run(["bash", "-c", e.command], cwd=folder, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, timeout=600)
            actual = done.stdout.decode("utf-8", "replace").split("\n")
            while actual and actual[-1].strip() == "":
                actual.pop()
            if not output_matches(e.expected, actual) or done.returncode != e.status:
                failures.append((e, actual, done.returncode))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures


def report(e, actual, status):
    print(f"{e.doc}:{e.line}: the example does not print what the document shows")
    print(f"  $ {e.command}")
    print("  expected:")
    for l in e.expected:
        print(f"    {l}")
    if e.status:
        print(f"    [exit status {e.status}]")
    print("  printed:")
    for l in actual:
        print(f"    {l}")
    if status:
        print(f"    [exit status {status}]")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("documents", nargs="*",
                        help="documents relative to the source (default: README.md and docs/*.md)")
    args = parser.parse_args()
    source = os.path.realpath(args.source)
    build = os.path.realpath(args.build)

    documents = args.documents or ["README.md"] + sorted(
        os.path.join("docs", d) for d in os.listdir(os.path.join(source, "docs")) if d.endswith(".md"))
    failed = 0
    count = 0
    for doc in documents:
        path = os.path.join(source, doc)
        with open(path, encoding="utf-8") as f:
            groups, shown = parse(doc, f.read())
        for s in shown:
            count += 1
            try:
                with open(os.path.join(source, s.path), encoding="utf-8") as f:
                    ships = f.read().rstrip("\n").split("\n")
            except OSError as err:
                print(f"{doc}:{s.line}: the file shown is not shipped: {s.path} ({err.strerror})")
                failed += 1
                continue
            if [l.rstrip() for l in ships] != [l.rstrip() for l in s.lines]:
                print(f"{doc}:{s.line}: the block differs from the shipped {s.path}")
                failed += 1
        for group in groups:
            count += len(group)
            for e, actual, status in run_group(group, source, build):
                report(e, actual, status)
                failed += 1
    if count == 0:
        print("no examples found: the documents were expected to hold some")
        return 1
    print(f"{count} examples and shown files, {failed} differ")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
