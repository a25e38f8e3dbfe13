#!/usr/bin/env python3
"""Sums up scripts/bench.sh's runs: for every figure line a benchmark
printed in each run (its ratio tables, its per-round summaries), each
number as min/median/max over the runs.

usage: scripts/bench-summary.py [RESULTS_DIR] (default build-bench/results)
"""
import os
import re
import statistics
import sys
from collections import OrderedDict

NUMBER = re.compile(r"[-+]?\d+(?:\.\d+)?")
# Google Benchmark's raw rows, time stamps and notes: not figures of record.
SKIP = re.compile(r"(\d ns|\d us  |iterations|^load |^\d{4}-\d\d-\d\dT|"
                  r"^Run on|^CPU Caches|^  L\d|^Load Average|WARNING|"
                  r"^Running|XDG_RUNTIME|^-+$|^\s*$)")


def figures(path):
    lines = OrderedDict()
    section = ""
    with open(path, errors="replace") as text:
        for raw in text:
            line = re.sub(r"\x1b\[[0-9;]*m", "", raw.rstrip("\n"))
            if SKIP.search(line):
                continue
            numbers = NUMBER.findall(line)
            if not numbers or line.rstrip().endswith(":"):
                section = line.strip() or section
                continue
            words = line.split()
            if NUMBER.fullmatch(words[0]):  # a table's row: by its size
                key = (section, words[0])
                numbers = numbers[1:]
            else:
                key = (section, " ".join(NUMBER.sub("#", line).split()))
            while key in lines:  # a label printed twice (two sections alike)
                key = (key[0], key[1] + "'")
            lines[key] = [float(n) for n in numbers]
    return lines


def main():
    results = sys.argv[1] if len(sys.argv) > 1 else "build-bench/results"
    runs = {}
    for name in sorted(os.listdir(results)):
        match = re.fullmatch(r"(.+)\.(\d+)\.txt", name)
        if match:
            runs.setdefault(match[1], []).append(
                figures(os.path.join(results, name)))
    for bench, parsed in runs.items():
        print(f"== {bench} ({len(parsed)} runs)")
        section = None
        for key, numbers in parsed[0].items():
            every = [p[key] for p in parsed if key in p]
            if len(every) != len(parsed) or any(
                    len(n) != len(numbers) for n in every):
                continue
            if key[0] != section:
                section = key[0]
                print(f"  [{section}]")
            cells = []
            for i in range(len(numbers)):
                values = sorted(n[i] for n in every)
                cells.append("/".join(f"{v:g}" for v in (
                    values[0], statistics.median(values), values[-1])))
            print(f"    {key[1]:60.60}  " + "  ".join(cells))


if __name__ == "__main__":
    main()
