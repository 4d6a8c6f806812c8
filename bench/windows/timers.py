#!/usr/bin/python3
"""Timer precision of the Windows build under Wine, beside two floors.

    bench/windows/timers.py [--build build-win64-bench] [--quick] [--periods 1,2]
                            [--paths program,waitable] [--rounds N]

At 1, 2, 5 and 10 ms, rounds alternate between three paths, each a fresh
64-bit process under Wine on a private Xvfb with openbox, in a fresh Wine
prefix (all started and ended here):
  program   bench/TimerPrecision built for Windows: the real program
            (RunShingo over the Win32 backend) stepping on Timer1, as it
            runs on X11
  waitable  a bare message loop on a high-resolution waitable timer, the
            kind of timer the backend uses
  ellipses  the same loop with a window, drawing three GDI ellipses per tick,
            so that painting cost and timer cost are told apart
  settimer  the platform's ordinary message timer (SetTimer)
At 1 ms the program runs twice more in every round, with a screen reader's
client (bench/ListeningClient, the tests' a11yclient) started first and
hooked to every WinEvent out of context, as NVDA is:
  tallied   the client counts the program's events and asks nothing
  read      the client asks the program for each event's object, role, name
            and description, every event in order however many wait,
            until the program's window has gone
  reader    the same reads, queued by the hook and taken as a screen reader
            (NVDA) takes them: an event whose object already has the same
            one waiting is dropped, and so are events of a window gone
The events each client received are counted, and the count is printed beside
the figures: a listener that heard nothing would measure nothing. For the
reading clients, so is the number of objects the program gave back: each
read is a fresh object from the window (AccessibleObjectFromEvent) and three
calls on it, which under Wine takes tens of milliseconds whether the program
steps or not, so a client reading all of 2000 events a second falls behind
by the whole run.
Last, the time one read takes, from a client that listens to nothing: the
window's client object, the blue lamp's object from it and the lamp's
description (the calls a reader makes for one event), and the description's
call alone on the object in hand; with the program idle (stepping once a
second) and stepping at 1 ms, alternately. It tells what the program's loop
adds to a read from what the read costs anyway.
With --compare DIR:LABEL, the program of another build (say the commit
before a change) runs in every round too, as "compare".
The figures (steps per second, median and p99 deviation of the intervals
from the period) are printed beside each other and written to
docs/benchmarks-windows.md. Nothing passes or fails on an absolute time:
Wine on a shared two-core machine is not Windows, and the floors measured in
the same run are the yardstick.
"""

import argparse
import datetime
import importlib.util
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "windows"))
sys.path.insert(0, os.path.join(TOP, "tests", "desktop"))

import private_desktop  # noqa: E402
import wineprefix  # noqa: E402


def load_module(name, *path):
    """Loads a script of the project's (not on sys.path) as a module."""
    module_spec = importlib.util.spec_from_file_location(name, os.path.join(TOP, *path))
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


def load_x11_bench():
    """The X11 benchmarks' module, for its tick statistics (the same
    definitions make the two platforms' figures comparable)."""
    return load_module("x11_bench", "bench", "run.py")


PATHS = [
    ("program", "shingo (TForm1 on the Win32 backend)"),
    ("waitable", "floor: bare loop, high-resolution waitable timer"),
    ("ellipses", "floor: the same loop drawing three GDI ellipses per tick"),
    ("settimer", "floor: SetTimer"),
    ("tallied", "shingo, a client counting its WinEvents"),
    ("read", "shingo, a client reading each WinEvent's object"),
    ("reader", "shingo, a reader: queued reads, repeats coalesced"),
]

# The paths with a listening client, by the client's command; they are
# measured at 1 ms, where the events come fastest.
LISTENED = {"tallied": "tally", "read": "listen", "reader": "reader"}
LISTENED_PERIODS = (1,)


def plan(quick, periods=(1, 2, 5, 10), rounds=None):
    # (period ms, rounds, ticks per round): a second of ticking per round.
    rounds = rounds or (3 if quick else 10)
    return [(period, rounds, 1000 // period) for period in periods]


# --compare: the build whose program is measured as the path "compare".
COMPARED = {"build": None}


def command(build, path, period, ticks):
    bench = os.path.join(build, "bench")
    if path == "compare":
        bench = os.path.join(COMPARED["build"] or build, "bench")
    if path in ("program", "compare") or path in LISTENED:
        return [os.path.join(bench, "TimerPrecision.exe"), str(period), str(ticks)]
    return [os.path.join(bench, "TimerFloors.exe"), path, str(period), str(ticks)]


def client_path(build):
    return os.path.join(build, "bench", "ListeningClient.exe")


def built(build, path):
    return os.path.isfile(command(build, path, 1, 1)[0]) and (
        path not in LISTENED or os.path.isfile(client_path(build)))


class Listener:
    """The client, started and hooked before the program starts; at the
    end, the number of events it received."""

    def __init__(self, build, prefix, client_command):
        # It stops by itself when the program's window goes; the limit is
        # for a program that never showed one.
        self.proc = subprocess.Popen(
            [wineprefix.WINE, client_path(build), client_command, "120"], env=prefix.env(),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        first = self.proc.stdout.readline().decode("utf-8", "replace").strip()
        if first != "ready":
            self.proc.kill()
            raise RuntimeError("the listening client did not start: %r" % first)

    def events(self):
        """(events received, {"answered": objects the program gave back,
        "read": objects asked for, ...} or None for a client that asks
        nothing)."""
        try:
            out, _ = self.proc.communicate(timeout=150)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise RuntimeError("the listening client did not stop with the program")
        lines = out.decode("utf-8", "replace").splitlines()
        counts = [l.split() for l in lines if l.startswith("events ")]
        if self.proc.returncode != 0 or not counts:
            raise RuntimeError("the listening client ended with %d: %s"
                               % (self.proc.returncode, lines[-5:]))
        words = counts[-1]
        figures = {k: int(v) for k, v in zip(words[2::2], words[3::2])}
        return int(words[1]), figures or None


def measure(build, quick, stats, periods, paths, rounds):
    available = [(p, label) for p, label in PATHS
                 if built(build, p) and (paths is None or p in paths)]
    missing = [label for p, label in PATHS
               if (p, label) not in available and (paths is None or p in paths)]
    if missing:
        print("timers: not built, so not measured: %s" % ", ".join(missing), file=sys.stderr)
    results = {}
    with private_desktop.PrivateDesktop(wine=True) as desktop:
        prefix = desktop.prefix
        for period, rounds, ticks in plan(quick, periods, rounds):
            entry = results.setdefault(period, {"rounds": rounds, "ticks": ticks})
            for round_number in range(rounds):
                for path, _ in available:
                    if path in LISTENED and period not in LISTENED_PERIODS:
                        continue
                    listener = (Listener(build, prefix, LISTENED[path])
                                if path in LISTENED else None)
                    done = subprocess.run(
                        [wineprefix.WINE] + command(build, path, period, ticks),
                        env=prefix.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, text=True, timeout=120)
                    heard, answered = listener.events() if listener is not None else (None, None)
                    if done.returncode != 0:
                        raise RuntimeError("%s at %d ms ended with status %d: %s"
                                           % (path, period, done.returncode, done.stderr))
                    figures = stats.Bench.tick_stats(period, *stats.Bench.parse_ticks(done.stdout))
                    figures["events"] = heard
                    figures["answered"] = answered
                    if answered is not None:
                        print("timers: %s at %d ms, round %d: %d events, %s" % (
                            path, period, round_number + 1, heard,
                            ", ".join("%s %d" % item for item in answered.items())),
                            file=sys.stderr, flush=True)
                    entry.setdefault(path, []).append(figures)
            print("timers: %d ms done" % period, file=sys.stderr, flush=True)
    return results, available


# (label, period ms, ticks): the program's states while a client reads; the
# ticks outlast the reads, and the program is ended once they are done.
READ_STATES = [("idle", 1000, 60), ("stepping at 1 ms", 1, 60000)]


def measure_reads(build, quick):
    """{label: [(median µs of a whole read, median µs of the call alone)]}
    over rounds alternating between the program's states."""
    client = client_path(build)
    if not (os.path.isfile(client) and built(build, "program")):
        return {}
    reads = "50" if quick else "100"
    found = {}
    with private_desktop.PrivateDesktop(wine=True) as desktop:
        env = desktop.prefix.env()
        for _ in range(2 if quick else 3):
            for label, period, ticks in READ_STATES:
                program = subprocess.Popen([wineprefix.WINE] + command(build, "program", period, ticks),
                                           env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                # The client writes to a file, not a pipe: Wine's desktop
                # process, started for it, inherits its output and keeps a
                # pipe open for as long as the program's window lives, so a
                # pipe would end only with the program's last tick.
                with tempfile.TemporaryFile() as output:
                    try:
                        done = subprocess.run([wineprefix.WINE, client, "read", "graphic:青", reads], env=env,
                                              stdin=subprocess.DEVNULL, stdout=output,
                                              stderr=subprocess.DEVNULL, timeout=300)
                    finally:
                        program.kill()
                        program.wait(30)
                    output.seek(0)
                    lines = output.read().decode("utf-8", "replace").splitlines()
                if done.returncode != 0 or not lines or not lines[-1].startswith("reads "):
                    raise RuntimeError("the reading client ended with %d: %s" % (done.returncode, lines[-3:]))
                words = lines[-1].split()
                figures = dict(zip(words[0::2], words[1::2]))
                found.setdefault(label, []).append((int(figures["median_us"]), int(figures["call_median_us"])))
                # The window of the program just ended must be gone before
                # the next one is looked for.
                time.sleep(1)
    print("timers: reads done", file=sys.stderr, flush=True)
    return found


def report_reads(found, stats):
    if not found:
        return ""
    rows = ["| %s | %d | %s | %s |" % (
        label, len(runs), stats.fmt(stats.median([r[0] for r in runs]) / 1000.0, 2),
        stats.fmt(stats.median([r[1] for r in runs]) / 1000.0, 2))
        for label, runs in found.items()]
    return ("\n\nOne read by a client that listens to nothing (the window's client object, the blue "
            "lamp's object and its description), and the description's call alone, median over reads "
            "then over rounds:\n\n| Program | rounds | whole read (ms) | one call (ms) |\n"
            "|---|---|---|---|\n" + "\n".join(rows))


def report(results, available, stats):
    median, percentile, fmt = stats.median, stats.percentile, stats.fmt
    rows = []
    summary = {}
    for period in sorted(results):
        entry = results[period]
        ideal = 1000.0 / period
        for path, label in available:
            if path not in entry:
                continue
            runs = entry[path]
            rate = median([r["rate"] for r in runs])
            deviations = [d for r in runs for d in r["deviations"]]
            p99 = percentile(deviations, 99)
            rows.append("| %d ms | %s | %d×%d | %s | %s | %s | %s | %s |" % (
                period, label, entry["rounds"], entry["ticks"], fmt(rate, 1),
                fmt(100 * rate / ideal, 1), fmt(median(deviations), 3), fmt(p99, 3),
                fmt(median([r["first_ms"] for r in runs]), 2)))
            heard = [r["events"] for r in runs if r["events"] is not None]
            answered = [r["answered"]["answered"] for r in runs if r["answered"] is not None]
            asked = [r["answered"]["read"] for r in runs if r["answered"] is not None]
            summary[(period, path)] = (rate, p99, median([r["first_ms"] for r in runs]),
                                       median(heard) if heard else None,
                                       (median(answered), median(asked)) if answered else None)
    table = ("| Period | Path | rounds×ticks | steps/s | % of ideal | median dev (ms) | "
             "p99 dev (ms) | first tick (ms) |\n|---|---|---|---|---|---|---|---|\n"
             + "\n".join(rows))
    return table, summary


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build-win64-bench"))
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--periods", default="1,2,5,10",
                        help="the periods to measure, in ms (for trying changes)")
    parser.add_argument("--rounds", type=int, help="rounds per period (10, or 3 with --quick)")
    parser.add_argument("--paths", help="only these paths, by name (program, waitable, ellipses, "
                        "settimer, tallied, read, reader, compare, and reads for the idle client's reads), "
                        "for trying changes")
    parser.add_argument("--compare", metavar="DIR:LABEL",
                        help="also the program of the build in DIR, labelled LABEL (another "
                        "commit's, to show a change's effect in the same rounds)")
    parser.add_argument("--out", default=os.path.join(TOP, "docs", "benchmarks-windows.md"))
    args = parser.parse_args(argv)
    if args.compare:
        directory, _, label = args.compare.partition(":")
        COMPARED["build"] = os.path.abspath(directory)
        PATHS.insert(1, ("compare", "shingo, %s" % (label or directory)))
    stats = load_x11_bench()
    started = time.time()
    load_before = load_average()
    paths = set(args.paths.split(",")) if args.paths else None
    if paths is not None and args.compare:
        paths.add("compare")
    results, available = measure(os.path.abspath(args.build), args.quick, stats,
                                 [int(p) for p in args.periods.split(",")], paths,
                                 args.rounds)
    table, summary = report(results, available, stats)
    if paths is None or "reads" in paths:
        table += report_reads(measure_reads(os.path.abspath(args.build), args.quick), stats)
    took = time.time() - started
    lines = ["At 1 ms: " + "; ".join(
        "%s %s steps/s, p99 %s ms" % (path, stats.fmt(summary[(1, path)][0], 1),
                                      stats.fmt(summary[(1, path)][1], 3))
        for path, _ in available if (1, path) in summary)]
    for path in LISTENED:
        if (1, path) in summary and (1, "program") in summary:
            rate, _, _, heard, answered = summary[(1, path)]
            ticks = results[1]["ticks"]
            lines[0] += (".\n\nAt 1 ms with %s: %s steps/s, %s× the program's without a client; "
                         "the client received %s WinEvents per round of %d steps (median)"
                         % (dict(PATHS)[path].split(", ", 1)[1], stats.fmt(rate, 1),
                            stats.fmt(rate / summary[(1, "program")][0], 2), stats.fmt(heard, 0),
                            ticks))
            if answered is not None:
                lines[0] += (", and the program gave back %s of the %s objects the client asked "
                             "for (what still waited when its window had gone was dropped unread)"
                             % (stats.fmt(answered[0], 0), stats.fmt(answered[1], 0)))
    if (1, "program") in summary and (1, "waitable") in summary:
        ours, floor = summary[(1, "program")], summary[(1, "waitable")]
        lines[0] += (".\n\nAt 1 ms the program gives %s× the bare loop's steps/s (goal ≥ 0.95×), "
                     "and its first tick comes %s ms after the bare loop's (goal ≤ 1 ms)"
                     % (stats.fmt(ours[0] / floor[0], 2), stats.fmt(ours[2] - floor[2], 2)))
        if (1, "compare") in summary:
            other = summary[(1, "compare")]
            lines[0] += ("; the compared build (%s) gives %s× and %s ms"
                         % (dict(PATHS)["compare"].split(", ", 1)[1],
                            stats.fmt(other[0] / floor[0], 2), stats.fmt(other[2] - floor[2], 2)))
    text = (
        "# Windows timer benchmarks (under Wine)\n\n"
        "Written by `make bench` (bench/windows/timers.py); do not edit by hand.\n\n"
        "- Date: %s; the run took %d min %02d s\n"
        "- Wine %s, 64-bit, on Xvfb with openbox, a fresh prefix; %s cores\n"
        "- Load average (1, 5, 15 min) %s at the start, %s at the end: other work on a shared "
        "machine takes its share of the cores, and the floors are measured in the same rounds "
        "so that it weighs on every path alike\n\n"
        "Rounds alternate between the paths; each round is a fresh process ticking for about "
        "a second. Rate: median over rounds of (N−1) ÷ (last − first tick). Deviation: "
        "|interval − period| over all intervals of all rounds. First tick: from just before "
        "the timer is started to the first tick, median over rounds. At 1 ms the program "
        "also runs with a screen reader's client (a separate process, hooked to every "
        "WinEvent out of context before the program starts): one that only counts the "
        "events, one that reads each event's object back from the program, every event in "
        "order, and one that reads them as a screen reader does (queued, repeats coalesced). "
        "Wine is not "
        "Windows, and the machine is shared: compare the paths with each other, not with "
        "the ideal.\n\n"
        "%s\n\n%s\n" % (
            datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
            took // 60, took % 60, wine_version(), os.cpu_count(), load_before, load_average(),
            table, lines[0]))
    with open(args.out, "w") as out:
        out.write(text)
    print(text)
    return 0


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def wine_version():
    try:
        return subprocess.run([wineprefix.WINE, "--version"], capture_output=True, text=True,
                              timeout=30).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return "(unknown)"


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
