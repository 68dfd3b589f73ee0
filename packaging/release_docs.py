#!/usr/bin/env python3
"""Writes the documents as a release holds them, in Markdown and as web
pages: release_docs.py SYSTEM OUT_DIR NAME=FILE.md...

SYSTEM is win32 or linux. The documents are written for a checkout of the
repository; a release's reader runs the tools from the unpacked folder. So
the commands name the tools as that reader types them (cabguard-sim.exe
with Windows paths, or ./cabguard-sim), the bundled examples are examples/,
links to files outside docs/ point to the copies a release ships beside
the pages, text between "<!-- repository -->" and "<!-- /repository -->"
is left out and the text of a "<!-- release ... -->" comment put in. NAME
is the file name in the release (call-log.md for the replayer's README).

The output depends only on the input text, so a release built twice holds
the same bytes.
"""
import os
import re
import sys

import md2html

REPOSITORY_ONLY = re.compile(r"<!-- repository -->.*?<!-- /repository -->\n?", re.S)
RELEASE_ONLY = re.compile(r"<!-- release\n(.*?)-->\n?", re.S)

# Files outside docs/ that a release ships beside the pages.
LINKS = [
    ("[replay/README.md](../replay/README.md)", "[the call log's format](call-log.md)"),
    ("](../replay/README.md)", "](call-log.md)"),
    ("[`sim/scenario.schema.json`](../sim/scenario.schema.json)",
     "[`docs/scenario.schema.json`](scenario.schema.json)"),
    ("](../sim/scenario.schema.json)", "](scenario.schema.json)"),
    ("](../README.md)", "](README.md)"),
    ("`sim/scenario.schema.json`", "`docs/scenario.schema.json`"),
]

TOOLS = {
    "win32": [("build/sim/cabguard-sim", "cabguard-sim.exe"),
              ("build/replay/cabguard-replay", "cabguard-replay.exe")],
    "linux": [("build/sim/cabguard-sim", "./cabguard-sim"),
              ("build/replay/cabguard-replay", "./cabguard-replay")],
}

# A relative path of a command line on Windows: the examples, the output
# folder and the documents' own files.
WINDOWS_PATH = re.compile(r"(?<![\w./\\-])((?:docs/)?examples/[^\s'\"|>]*|out/[^\s'\"|>]*)")
GREP = re.compile(r"\| grep (-E )?'([^']*)'")


def command_line(line, system):
    """A line that runs a tool, in the release reader's words."""
    if system != "win32":
        return line
    line = WINDOWS_PATH.sub(lambda m: m.group(1).replace("/", "\\"), line)
    return GREP.sub(lambda m: "| findstr " + " ".join(
        '/c:"%s"' % p for p in (m.group(2).split("|") if m.group(1) else [m.group(2)])), line)


def rewrite(text, system):
    text = REPOSITORY_ONLY.sub("", text)
    text = RELEASE_ONLY.sub(lambda m: m.group(1), text)
    for old, new in LINKS:
        text = text.replace(old, new)
    text = re.sub(r"(?<![\w/])sim/examples\b", "examples", text)
    out = []
    for line in text.split("\n"):
        runs_tool = "build/sim/cabguard-sim" in line or "build/replay/cabguard-replay" in line
        for old, new in TOOLS[system]:
            line = line.replace(old, new)
        if runs_tool:
            line = command_line(line, system)
        out.append(line)
    return "\n".join(out)


def main(argv):
    if len(argv) < 4 or argv[1] not in TOOLS:
        sys.stderr.write("usage: release_docs.py win32|linux OUT_DIR NAME=FILE.md...\n")
        return 2
    system, out_dir = argv[1], argv[2]
    os.makedirs(out_dir, exist_ok=True)
    for arg in argv[3:]:
        name, path = arg.split("=", 1)
        with open(path, encoding="utf-8") as f:
            text = rewrite(f.read(), system)
        stem = os.path.splitext(name)[0]
        with open(os.path.join(out_dir, stem + ".md"), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        with open(os.path.join(out_dir, stem + ".html"), "w", encoding="utf-8", newline="\n") as f:
            f.write(md2html.convert(text))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
