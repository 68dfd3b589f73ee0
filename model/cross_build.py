#!/usr/bin/env python3
"""The Windows DLL against the Linux library on seeded random call logs.

    cross_build.py --linux-build DIR --win-build DIR [--seeds N] [--first S]

Every seed's log (with the settings folder it chose) is replayed by the
Linux replayer on libcabguard.so and by the Windows replayer on cabguard.dll
under Wine, in the Windows build's own Wine prefix; the two outputs must be
the same to the byte. Prints the first differing line of a failing seed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import random_logs  # noqa: E402


def plugin_dir(root, name, library, settings):
    path = os.path.join(root, name)
    os.makedirs(path)
    shutil.copy(library, path)
    random_logs.write_settings(settings, path)
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linux-build", required=True)
    ap.add_argument("--win-build", required=True)
    ap.add_argument("--seeds", type=int, default=8)
    ap.add_argument("--first", type=int, default=500000)
    args = ap.parse_args()

    linux_replay = os.path.join(args.linux_build, "replay", "cabguard-replay")
    win_replay = os.path.join(args.win_build, "replay", "cabguard-replay.exe")
    wine_run = os.path.join(ROOT, "scripts", "wine-run.sh")
    env = dict(os.environ, CABGUARD_WINEPREFIX=os.path.join(os.path.abspath(args.win_build),
                                                          "wineprefix"))
    failing = 0
    lines = 0
    with tempfile.TemporaryDirectory(prefix="cabguard-cross-") as tmp:
        for seed in range(args.first, args.first + args.seeds):
            text, settings = random_logs.generate(seed)
            log = os.path.join(tmp, "seed%d.log" % seed)
            with open(log, "w") as f:
                f.write(text)
            linux_dir = plugin_dir(tmp, "linux%d" % seed,
                                   os.path.join(args.linux_build, "src", "libcabguard.so"), settings)
            win_dir = plugin_dir(tmp, "win%d" % seed,
                                 os.path.join(args.win_build, "src", "cabguard.dll"), settings)
            a = subprocess.run([linux_replay, linux_dir, log], capture_output=True)
            b = subprocess.run(["bash", wine_run, win_replay, win_dir, log], capture_output=True,
                               env=env)
            lines += a.stdout.count(b"\n")
            if a.returncode != 0 or b.returncode != 0 or a.stdout != b.stdout:
                failing += 1
                la, lb = a.stdout.splitlines(), b.stdout.splitlines()
                first = next((i for i, (x, y) in enumerate(zip(la, lb)) if x != y),
                             min(len(la), len(lb)))
                print("seed %d (%s): exit %d/%d, outputs differ from output line %d"
                      % (seed, settings, a.returncode, b.returncode, first + 1))
                if b.returncode != 0:
                    print(b.stderr.decode(errors="replace").strip()[:500])
    print("%d seeds, %d failing; %d output lines" % (args.seeds, failing, lines))
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
