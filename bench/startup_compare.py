#!/usr/bin/python3
"""Start-up of builds of shingo beside the floors, in one run.

    bench/startup_compare.py SHINGO [SHINGO...] [--rounds N] [--build build]

For trying a change to the start-up: the programs given (usually main's
build, copied aside, and the changed ones), the FLTK floor and the bare Xlib
floor run in turn on one private Xvfb with openbox, round after round, so
that the machine's load falls on all of them alike. Prints the medians of spawn →
mapped and spawn → first complete frame, their ratios to the FLTK floor, and
the load average before and after. The probe and the floors come from
BUILD/bench (a build with -DSHINGO_BENCH=ON).
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the bench's X session and probe)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("programs", nargs="+", help="builds of shingo, the first one the base")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--build", default="build")
    args = parser.parse_args()

    tools = os.path.join(os.path.abspath(args.build), "bench")
    programs = [("shingo %d" % (i + 1), "signal", [os.path.abspath(p)]) for i, p in enumerate(args.programs)]
    programs += [
        ("fltk", "ink", [os.path.join(tools, "fltk_text")]),
        ("xlib", "lamps", [os.path.join(tools, "xlib_lamps")]),
    ]
    load_before = os.getloadavg()
    session = run.XSession().start()
    seen = {name: [] for name, _, _ in programs}
    try:
        # One unmeasured round first, to fill fontconfig's and the page cache.
        for r in range(args.rounds + 1):
            # The order turns each round, so that no program always follows
            # the same one.
            order = programs[r % len(programs):] + programs[:r % len(programs)]
            for name, check, argv in order:
                probe = run.Probe(tools, check, argv)
                time.sleep(0.3)
                probe.quit()
                if r > 0:
                    seen[name].append(probe.info)
    finally:
        session.stop()
    load_after = os.getloadavg()

    fltk = run.median([s["frame_ms"] for s in seen["fltk"]])
    print("%d rounds; load average %.2f before, %.2f after" % (args.rounds, load_before[0], load_after[0]))
    for i, path in enumerate(args.programs):
        print("shingo %d: %s" % (i + 1, path))
    print("%-9s %9s %12s %8s %8s %9s" % ("", "mapped", "first frame", "min", "cpu", "÷ FLTK"))
    for name, _, _ in programs:
        frames = [s["frame_ms"] for s in seen[name]]
        print("%-9s %9.1f %12.1f %8.1f %8.1f %9.2f" % (
            name, run.median([s["mapped_ms"] for s in seen[name]]), run.median(frames), min(frames),
            run.median([s["cpu_ms"] for s in seen[name] if "cpu_ms" in s]),
            run.median(frames) / fltk))


if __name__ == "__main__":
    main()
