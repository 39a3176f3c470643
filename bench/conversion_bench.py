#!/usr/bin/env python3
"""Whole-process quiet conversion against a bare line-count pass over the same file.

For each input, runs `line_count FILE` (the floor: bench/line_count.cpp, built beside the
program, reads the file's lines with std::getline) and `BROVANE FILE OUT.csv` (and, with --before,
an earlier build the same way), interleaved, ROUNDS times; reports the median wall time of each,
the ratio to the floor, and the peak resident memory (and bytes per transaction) of the
conversion. Peak memory comes from the kernel's rusage of the finished child, so no extra tool
is needed.

  bench/conversion_bench.py BROVANE FILE[:TRANSACTIONS] ... [--rounds 5] [--before OLD_BROVANE]
                            [--floor LINE_COUNT]
"""
import argparse, os, resource, statistics, subprocess, sys, tempfile, time


def run(cmd):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.dup2(fd, 2)
        os.execvp(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(cmd)} failed with {status}")
    return wall, usage.ru_maxrss * 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("brovane")
    ap.add_argument("inputs", nargs="+")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--out", default=tempfile.gettempdir())
    ap.add_argument("--before", help="an earlier build, measured in the same rounds")
    ap.add_argument("--floor", help="the line counter; by default bench/line_count of BROVANE's build")
    a = ap.parse_args()
    floor_cmd = a.floor or os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(a.brovane))),
                                        "bench", "line_count")
    if not os.access(floor_cmd, os.X_OK):
        sys.exit(f"no line counter at {floor_cmd}: build the line_count target or give --floor")
    print(f"load: {os.getloadavg()[0]:.1f} {os.getloadavg()[1]:.1f} {os.getloadavg()[2]:.1f}")
    builds = [("before", a.before)] if a.before else []
    builds.append(("after" if a.before else "", a.brovane))
    print(f"{'file':<18}{'build':<8}{'floor s':>9}{'conv s':>9}{'ratio':>7}{'peak MB':>9}{'B/tx':>7}")
    for entry in a.inputs:
        path, _, count = entry.partition(":")
        out = os.path.join(a.out, os.path.basename(path) + ".csv")
        floors, walls, peaks = [], {b: [] for b, _ in builds}, {b: [] for b, _ in builds}
        for _ in range(a.rounds):
            floors.append(run([floor_cmd, path])[0])
            for build, binary in builds:
                wall, peak = run([binary, path, out])
                walls[build].append(wall)
                peaks[build].append(peak)
        floor = statistics.median(floors)
        for build, _ in builds:
            wall, peak = statistics.median(walls[build]), max(peaks[build])
            per_tx = f"{peak / int(count):7.0f}" if count else f"{'':>7}"
            print(f"{os.path.basename(path):<18}{build:<8}{floor:9.3f}{wall:9.3f}"
                  f"{wall / floor:7.1f}{peak / 1e6:9.0f}{per_tx}", flush=True)
        os.remove(out)
    print(f"load: {os.getloadavg()[0]:.1f} {os.getloadavg()[1]:.1f} {os.getloadavg()[2]:.1f}")

if __name__ == "__main__":
    main()
