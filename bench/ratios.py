#!/usr/bin/env python3
"""Prints each benchmark of a Google Benchmark JSON file as a ratio to the
floor of the same run (median of the repetitions when there are several)."""
import json
import sys


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians = [r for r in runs if r.get("aggregate_name") == "median"]
    rows = medians or [r for r in runs if r.get("run_type") == "iteration"]
    times = {}
    for r in rows:
        if r.get("error_occurred"):
            times[r["run_name"]] = None
            continue
        times[r["run_name"]] = r["real_time"]
    floor = times.get("BM_Floor")
    if not floor:
        sys.exit("no floor in " + path)
    print(f"{'benchmark':28} {'ns':>10} {'x floor':>9}")
    for name, t in sorted(times.items()):
        if t is None:
            print(f"{name:28} {'error':>10}")
        else:
            print(f"{name:28} {t:10.1f} {t / floor:9.2f}")
    for mode in (0, 3):
        small = times.get(f"BM_ElapseLists/{mode}/10")
        large = times.get(f"BM_ElapseLists/{mode}/1000")
        if small and large:
            print(f"mode {mode}: 1000 lists / 10 lists = {large / small:.1f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench.json")
