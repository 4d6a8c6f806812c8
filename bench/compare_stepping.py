#!/usr/bin/python3
"""Compares two builds of shingo stepping at 1 ms against the bare Xlib floor.

    bench/compare_stepping.py --build BUILD --base OLD/shingo --new NEW/shingo
                              [--rounds 8] [--seconds 3] [--period 1]

The whole of `make bench` takes long and gives one ratio per build; a change
to the drawing path moves the ratio by less than this machine's noise moves
it between runs. So this runs the old program, the new one and the floor in
turn, in one Xvfb, round after round, and prints the median CPU of each (the
program's and Xvfb's) with its ratio to the floor, and the load average at
the start and the end. The measurement is bench/run.py's: the program is
driven as a user would (Tab to the scroll bar, Home, a click on 自動：開始),
CPU is read from /proc in slices, and each slice's share is kept.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (bench/run.py: the session and the measurement)


def measure(bench, x, probe, seconds, slices):
    time.sleep(0.5)  # the first steps and the openbox focus change settle
    pids = {"program": probe.pid, "server": x.server_pid}
    last = {k: run.Usage(v) for k, v in pids.items()}
    shares = {k: [] for k in pids}
    for _ in range(slices):
        time.sleep(seconds / slices)
        for k, v in pids.items():
            now = run.Usage(v)
            shares[k].append(now.since(last[k])["cpu_pct"])
            last[k] = now
    return shares


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="a build with bench/StartupProbe and bench/xlib_lamps")
    parser.add_argument("--base", required=True, help="the program as it was")
    parser.add_argument("--new", required=True, help="the program changed")
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--period", type=int, default=1)
    args = parser.parse_args()

    x = run.XSession().start()
    shares = {kind: {"program": [], "server": []} for kind in ("base", "new", "floor")}
    load_before = os.getloadavg()
    try:
        bench = run.Bench(args.build, quick=False)
        bench.x = x
        for round_number in range(args.rounds):
            # The order turns each round, so that no program always follows
            # the same one.
            order = ["base", "new", "floor"]
            order = order[round_number % 3:] + order[:round_number % 3]
            for kind in order:
                if kind == "floor":
                    probe = run.Probe(bench.tools, "mapped",
                                      [bench.tool("xlib_lamps"), "--step", str(args.period)])
                else:
                    bench.shingo = os.path.abspath(getattr(args, kind))
                    probe = bench.start_stepping(args.period)
                try:
                    got = measure(bench, x, probe, args.seconds, 6)
                finally:
                    probe.quit()
                for k, values in got.items():
                    shares[kind][k].extend(values)
            run.log("round %d of %d done" % (round_number + 1, args.rounds))
    finally:
        x.stop()
    load_after = os.getloadavg()

    print("stepping at %d ms, %d rounds of %.0f s, slices of %.1f s; load average %.2f at the start, "
          "%.2f at the end" % (args.period, args.rounds, args.seconds, args.seconds / 6, load_before[0],
                               load_after[0]))
    print("%-8s %12s %8s %12s %8s" % ("", "program %", "× floor", "Xvfb %", "× floor"))
    floor = {k: statistics.median(v) for k, v in shares["floor"].items()}
    for kind in ("floor", "base", "new"):
        m = {k: statistics.median(v) for k, v in shares[kind].items()}
        print("%-8s %12.2f %8.2f %12.2f %8.2f" % (kind, m["program"], m["program"] / floor["program"],
                                                   m["server"], m["server"] / floor["server"]))


if __name__ == "__main__":
    main()
