#!/usr/bin/env python3
"""Writes a changed copy of a call log for replay.check.

    plant.py LOG OUT FRAME FROM TO   the results line of frame FRAME (counted
                                     from 1) with the regular expression FROM
                                     replaced by TO; prints the line number of
                                     that frame's Elapse
    plant.py LOG OUT --calls         the calls alone, without results lines
"""

import re
import sys


def main(argv):
    with open(argv[1], encoding="utf-8", newline="") as f:
        lines = f.read().splitlines()
    if argv[3:] == ["--calls"]:
        kept = [line for line in lines if line and not line.startswith("#")]
        planted_at = None
    else:
        frame, pattern, replacement = int(argv[3]), argv[4], argv[5]
        f = 0
        at = None
        planted_at = None
        kept = []
        for n, line in enumerate(lines, 1):
            if line.startswith("Elapse "):
                f += 1
                at = n
            if f == frame and line.startswith("#= E "):
                changed = re.sub(pattern, replacement, line, count=1)
                if changed == line:
                    sys.exit("'%s' not in the results of frame %d: %s" % (pattern, frame, line))
                line = changed
                planted_at = at
            kept.append(line)
        if planted_at is None:
            sys.exit("no results line for frame %d" % frame)
    with open(argv[2], "w", encoding="utf-8", newline="") as f:
        f.write("\n".join(kept) + "\n")
    if planted_at is not None:
        print(planted_at)


if __name__ == "__main__":
    main(sys.argv)
