#!/usr/bin/env python3
"""The folders of src/ as layers, checked over their #include lines.

    check_layers.py [SRC]

Each folder of src/ stands on the ones before it in LAYERS: a file may
include from its own folder and from folders below it, never from one above.
The headers listed in public_headers.txt (the ones the tools see) must each
exist and include only headers of that list. Prints every breach and exits 1
when there is one.
"""

import os
import re
import sys

# Bottom first. The Controller is declared in controller/; patterns/ and
# track/ implement its mode updates and its beacon and signal handlers against
# that declaration, so they stand above it; settings/ fills its settings
# members; plugin/ is the host boundary over all of them.
LAYERS = ["common", "controller", "patterns", "track", "settings", "plugin"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".cpp", ".rc")


def includes(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def folder_of(name):
    head = name.split("/", 1)[0]
    return head if "/" in name and head in LAYERS else None


def main():
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), "..", "src"))
    breaches = []
    for entry in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, entry)) and entry not in LAYERS:
            breaches.append("src/%s/: a folder in no layer (add it to LAYERS)" % entry)
    for layer in LAYERS:
        top = os.path.join(src, layer)
        for root, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(root, name)
                rel = os.path.relpath(path, src)
                for number, target in includes(path):
                    other = folder_of(target)
                    if other and LAYERS.index(other) > LAYERS.index(layer):
                        breaches.append("src/%s:%d: %s/ includes %s, a layer above it" %
                                        (rel, number, layer, target))

    with open(os.path.join(src, "public_headers.txt"), encoding="utf-8") as f:
        public = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    for header in public:
        path = os.path.join(src, header)
        if not os.path.isfile(path):
            breaches.append("src/public_headers.txt: %s does not exist" % header)
            continue
        for number, target in includes(path):
            if folder_of(target) and target not in public:
                breaches.append("src/%s:%d: a public header includes %s, which is not public" %
                                (header, number, target))

    for breach in breaches:
        print(breach)
    if breaches:
        print("%d include(s) break the layers %s" % (len(breaches), " < ".join(LAYERS)))
        return 1
    print("layers hold: %s" % " < ".join(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
