#!/usr/bin/python3
"""Runs shingo's benchmarks and writes the table to docs/benchmarks.md.

    bench/run.py [--build build-bench] [--quick] [--started EPOCH]
    bench/run.py --only handlers [--build build-bench] [--quick]

Every figure is measured beside a floor in the same run: runs of the program
and of its floor alternate, and figures are medians over at least ten runs or
samples, quoted with their ratio to the floor. Nothing here passes or fails on
an absolute time; the targets are printed beside the figures.

The program and the floors run on a private Xvfb (1280x1024, 24-bit) with
openbox, started here and ended here, the way tests/desktop/run.sh does.

Sections:
  X session          Xvfb, openbox, XTest input
  /proc              CPU time, context switches, memory of a process
  measurements       start-up and memory, idle, timer precision, cost of
                     automatic stepping, one step's instructions
  report             the tables and docs/benchmarks.md (the README only links
                     to it: its figures carry the machine's load beside them)
"""

import argparse
import datetime
import glob
import json
import os
import platform
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK
from Xlib import display as xdisplay
from Xlib.ext import xtest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLOCK_TICK = os.sysconf("SC_CLK_TCK")


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, p):
    """Nearest-rank percentile."""
    if not values:
        return float("nan")
    ordered = sorted(values)
    rank = max(1, -(-len(ordered) * p // 100))
    return ordered[int(rank) - 1]


# ---------------------------------------------------------------- X session


class XSession:
    """A private Xvfb with openbox; DISPLAY points at it while it lives."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="shingo-bench-")
        self.xvfb = None
        self.wm = None
        self.display = None

    def start(self):
        display_file = os.path.join(self.work, "display")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset", "+extension", "XTEST"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        with open(display_file, "w") as out:
            out.write(os.environ["DISPLAY"])

        xdg = os.path.join(self.work, "xdg")
        os.makedirs(xdg, exist_ok=True)
        env = dict(os.environ, XDG_CONFIG_HOME=xdg, XDG_CACHE_HOME=xdg)
        self.wm = subprocess.Popen(
            ["openbox", "--sm-disable", "--config-file",
             os.path.join(TOP, "tests", "desktop", "openbox-rc.xml")],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.display = xdisplay.Display()
        root = self.display.screen().root
        check = self.display.intern_atom("_NET_SUPPORTING_WM_CHECK")
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            prop = root.get_full_property(check, X.AnyPropertyType)
            if prop is not None and len(prop.value):
                return self
            time.sleep(0.05)
        raise RuntimeError("openbox did not start")

    def stop(self):
        for proc in (self.wm, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        subprocess.run(["rm", "-rf", self.work])

    @property
    def server_pid(self):
        return self.xvfb.pid

    def active_window(self):
        root = self.display.screen().root
        prop = root.get_full_property(self.display.intern_atom("_NET_ACTIVE_WINDOW"),
                                      X.AnyPropertyType)
        return prop.value[0] if prop is not None and len(prop.value) else None

    def key(self, name, times=1):
        code = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        for _ in range(times):
            xtest.fake_input(self.display, X.KeyPress, code)
            xtest.fake_input(self.display, X.KeyRelease, code)
            self.display.sync()

    def click(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()


# The variables through which a program finds an accessibility bus. Without
# them (and without the launcher's property on the root window, which this
# bench's bus never sets) shingo starts as on a desktop with no screen
# reader, which is how every run but the "+ AT-SPI" ones is measured.
BUS_VARIABLES = ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE")


def environment_without_bus():
    return {k: v for k, v in os.environ.items() if k not in BUS_VARIABLES}


class Probe:
    """One program started by StartupProbe, which times its first frame and
    then keeps it running until quit()."""

    def __init__(self, tools, check, argv, env=None):
        self.proc = subprocess.Popen([os.path.join(tools, "StartupProbe"), check, "--"] + argv,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     env=env if env is not None else environment_without_bus())
        line = self.proc.stdout.readline()
        if not line:
            self.proc.wait()
            raise RuntimeError("no first frame from %s" % " ".join(argv))
        self.info = json.loads(line)
        self.pid = self.info["pid"]

    def memory(self):
        self.proc.stdin.write("mem\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def quit(self):
        if self.proc.poll() is None:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.stdout.read()
            self.proc.wait()


# ---------------------------------------------------------------- /proc


def tasks(pid):
    return glob.glob("/proc/%d/task/*" % pid)


def cpu_ticks(pid):
    """utime + stime of the whole process, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def cpu_ns(pid):
    """Time on a CPU of every thread, in nanoseconds (schedstat)."""
    total = 0
    for task in tasks(pid):
        with open(task + "/schedstat") as f:
            total += int(f.read().split()[0])
    return total


def context_switches(pid):
    """Voluntary and involuntary context switches of every thread."""
    total = 0
    for task in tasks(pid):
        with open(task + "/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def bridge_module_mapped(pid):
    """Whether the accessibility bridge module is in the process's maps."""
    try:
        with open("/proc/%d/maps" % pid) as f:
            return "libshingo-atspi.so" in f.read()
    except OSError:
        return False


class Usage:
    def __init__(self, pid):
        self.pid = pid
        self.ticks = cpu_ticks(pid)
        self.ns = cpu_ns(pid)
        self.switches = context_switches(pid)
        self.at = time.monotonic()

    def since(self, earlier):
        seconds = self.at - earlier.at
        return {
            "seconds": seconds,
            "cpu_ms_ticks": (self.ticks - earlier.ticks) * 1000.0 / CLOCK_TICK,
            "cpu_ms": (self.ns - earlier.ns) / 1e6,
            "cpu_pct": (self.ns - earlier.ns) / 1e7 / seconds,
            "cpu_pct_ticks": (self.ticks - earlier.ticks) * 100.0 / CLOCK_TICK / seconds,
            "switches": self.switches - earlier.switches,
        }


# ---------------------------------------------------------------- measurements


class Bench:
    def __init__(self, build, quick):
        self.build = os.path.abspath(build)
        self.tools = os.path.join(self.build, "bench")
        self.shingo = os.path.join(self.build, "shingo")
        # The real program the launcher (build/shingo) starts, for the
        # measures that start it directly.
        self.program = os.path.join(self.build, "lib", "shingo", "shingo")
        self.quick = quick
        self.x = None
        self.buses = {}
        self.results = {}

    def tool(self, name):
        return os.path.join(self.tools, name)

    # -- the accessibility buses

    # Each variant of shingo and the session bus it finds: none (a desktop
    # without D-Bus), one whose accessibility switches are off (a desktop
    # without a screen reader), one where a screen reader has turned
    # ScreenReaderEnabled on. Two buses, so that the variants can run side
    # by side (the idle section) without one's switch reaching the other.
    BUSES = {"shingo_bus": False, "shingo_reader": True}

    def start_bus(self, name, reader):
        """A session bus of our own, as a desktop session has, with the
        AT-SPI bus launcher started by setting its ScreenReaderEnabled
        switch (on or off), as a screen reader or the desktop's settings
        do. The daemon gets no DISPLAY, so the launcher leaves the X root
        window alone and the runs without the bus cannot find it there."""
        runtime = os.path.join(self.x.work, "runtime-" + name)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = {k: v for k, v in environment_without_bus().items() if k != "DISPLAY"}
        env["XDG_RUNTIME_DIR"] = runtime
        # The launcher keeps both switches in the user's settings (dconf),
        # which every bus of the user shares: turning ScreenReaderEnabled on
        # for one bus would also turn IsEnabled (toolkit-accessibility) on
        # for the other, and for every later run. Each launcher here keeps
        # its settings in memory, so "off" stays off.
        env["GSETTINGS_BACKEND"] = "memory"
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1"], env=env, capture_output=True, text=True, check=True)
        address, pid = out.stdout.split()[:2]
        self.buses[name] = {"address": address, "pid": int(pid), "runtime": runtime}
        switches = [("IsEnabled", reader), ("ScreenReaderEnabled", reader)]
        for switch, on in switches:
            subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                            "string:" + switch, "variant:boolean:%s" % ("true" if on else "false")],
                           env=dict(env, DBUS_SESSION_BUS_ADDRESS=address), capture_output=True, check=True)

    def stop_buses(self):
        # The launcher and the registry end when the session bus goes away.
        for bus in self.buses.values():
            try:
                os.kill(bus["pid"], signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.buses = {}

    def environment(self, name):
        if name not in self.buses:
            return environment_without_bus()
        bus = self.buses[name]
        return dict(environment_without_bus(), DBUS_SESSION_BUS_ADDRESS=bus["address"],
                    XDG_RUNTIME_DIR=bus["runtime"])

    # -- 1 and 2: start-up and memory

    STARTERS = [
        ("shingo", "signal", lambda b: [b.shingo]),
        ("shingo_bus", "signal", lambda b: [b.shingo]),
        ("shingo_reader", "signal", lambda b: [b.shingo]),
        ("xlib", "lamps", lambda b: [b.tool("xlib_lamps")]),
        ("fltk", "ink", lambda b: [b.tool("fltk_text")]),
    ]

    def startup(self):
        rounds = 4 if self.quick else 12
        log("start-up and memory: %d rounds of shingo without a bus, with a bus and accessibility "
            "off, with a screen reader on, the bare Xlib floor and the FLTK floor" % rounds)
        seen = {name: [] for name, _, _ in self.STARTERS}
        # One unmeasured round first: it fills the caches (fontconfig, the
        # page cache) that every later run finds full.
        for r in range(rounds + 1):
            for name, check, argv in self.STARTERS:
                probe = Probe(self.tools, check, argv(self), self.environment(name))
                time.sleep(0.5)
                mem = probe.memory()
                mem["module"] = bridge_module_mapped(probe.pid)
                probe.quit()
                if r > 0:
                    seen[name].append(dict(probe.info, **mem))
        self.results["startup"] = seen

    @staticmethod
    def honours_sigterm(pid):
        """Whether a SIGTERM sent now would end the process cleanly: it is
        held back (SigBlk, the launcher's first act, kept across its exec
        of the real program) or caught (SigCgt, the real program's
        handlers). None once the process is gone."""
        bit = 1 << (signal.SIGTERM - 1)
        try:
            with open("/proc/%d/status" % pid) as f:
                masks = {line.split(":")[0]: int(line.split()[1], 16) for line in f
                         if line.startswith(("SigBlk:", "SigCgt:"))}
        except (OSError, ValueError):
            return None
        return bool((masks.get("SigBlk", 0) | masks.get("SigCgt", 0)) & bit)

    HANDLER_STARTS = [("launcher", lambda b: b.shingo), ("direct", lambda b: b.program)]

    def handlers(self):
        """From just before the spawn to the moment /proc shows that a
        SIGTERM would be honoured (held back or caught): shingo as the user
        starts it (the launcher, which holds it from its first
        instruction), and beside it the real program started directly,
        whose handlers come only after the dynamic loader's work."""
        rounds = 10 if self.quick else 30
        log("spawn to a SIGTERM honoured: %d runs each of shingo and of the real program started directly"
            % rounds)
        times = {name: [] for name, _ in self.HANDLER_STARTS}
        env = environment_without_bus()
        for _ in range(rounds):
            for name, program in self.HANDLER_STARTS:
                started = time.monotonic()
                proc = subprocess.Popen([program(self)], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
                while proc.poll() is None:
                    if self.honours_sigterm(proc.pid):
                        times[name].append((time.monotonic() - started) * 1000)
                        break
                    # A moment's sleep between looks: a loop that never
                    # sleeps holds a core the new process needs (two cores
                    # here) and measures itself.
                    time.sleep(0.0001)
                proc.send_signal(signal.SIGTERM)
                proc.wait()
        self.results["handlers"] = times

    # -- 3: idle

    def idle(self):
        seconds = 3 if self.quick else 10
        log("idle: %d s of shingo and the floors, then %d s under strace -c -f" % (seconds, seconds))
        probes = {name: Probe(self.tools, check, argv(self), self.environment(name))
                  for name, check, argv in self.STARTERS}
        try:
            time.sleep(1.0)
            pids = {name: p.pid for name, p in probes.items()}
            pids["Xvfb"] = self.x.server_pid
            before = {name: Usage(pid) for name, pid in pids.items()}
            # Ten samples, one a second, for the median wake-ups per second.
            samples = {name: [] for name in pids}
            last = dict(before)
            for _ in range(10):
                time.sleep(seconds / 10)
                for name, pid in pids.items():
                    now = Usage(pid)
                    samples[name].append(now.switches - last[name].switches)
                    last[name] = now
            usage = {name: last[name].since(before[name]) for name in pids}
            for name in pids:
                usage[name]["threads"] = len(tasks(pids[name]))
                usage[name]["switch_samples"] = samples[name]
            usage["strace"] = self.strace_idle({k: v for k, v in pids.items() if k != "Xvfb"},
                                               seconds)
        finally:
            for p in probes.values():
                p.quit()
        self.results["idle"] = usage

    def strace_idle(self, pids, seconds):
        outputs = {}
        tracers = {}
        for name, pid in pids.items():
            out = os.path.join(self.x.work, "strace-%s.txt" % name)
            outputs[name] = out
            tracers[name] = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid), "-o", out],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        counts = {}
        for name, tracer in tracers.items():
            tracer.send_signal(signal.SIGINT)
            tracer.wait()
            calls = {}
            with open(outputs[name]) as f:
                for line in f:
                    parts = line.split()
                    # "% time  seconds  usecs/call  calls  [errors]  syscall"
                    if len(parts) >= 5 and re.match(r"^[\d.]+$", parts[0]) and parts[-1] != "total":
                        calls[parts[-1]] = int(parts[3])
            counts[name] = calls
        return counts

    # -- 4: timer precision

    def timer_plan(self):
        # (period ms, rounds, ticks per round): at least 1000 ticks or 10 s
        # of ticking for each period, in rounds that alternate with the
        # floor's.
        if self.quick:
            return [(1, 3, 500), (10, 3, 50), (1000, 1, 3)]
        return [(1, 10, 1000), (2, 10, 500), (5, 10, 200), (10, 10, 100), (100, 10, 10),
                (1000, 1, 10)]

    @staticmethod
    def parse_ticks(text):
        lines = text.split()
        if len(lines) < 3 or lines[0] != "start":
            raise RuntimeError("unexpected output: %r" % text[:200])
        return int(lines[1]), [int(v) for v in lines[2:]]

    @staticmethod
    def tick_stats(period, start, stamps):
        n = len(stamps)
        p_ns = period * 1e6
        span = stamps[-1] - stamps[0]
        intervals = [(b - a) / 1e6 for a, b in zip(stamps, stamps[1:])]
        return {
            "ticks": n,
            "rate": (n - 1) / (span / 1e9) if span > 0 else float("nan"),
            "deviations": [abs(i - period) for i in intervals],
            "drift_ms": (span - (n - 1) * p_ns) / 1e6,
            "late_ms": (stamps[-1] - (start + n * p_ns)) / 1e6,
            "first_ms": (stamps[0] - start) / 1e6,
            "missed": round(span / p_ns) - (n - 1),
        }

    def timers(self):
        plan = self.timer_plan()
        log("timer precision: periods %s, TimerPrecision and the timerfd floor in turn"
            % ", ".join("%d ms" % p for p, _, _ in plan))
        results = {}
        for period, rounds, ticks in plan:
            ours, floor = [], []
            for _ in range(rounds):
                for kind, argv, into in (
                        ("ours", [self.tool("TimerPrecision"), str(period), str(ticks)], ours),
                        ("floor", [self.tool("timerfd_loop"), str(period), str(ticks)], floor)):
                    done = subprocess.run(argv, stdout=subprocess.PIPE, text=True, check=True)
                    into.append(self.tick_stats(period, *self.parse_ticks(done.stdout)))
            results[period] = {"rounds": rounds, "ticks": ticks, "ours": ours, "floor": floor}
        self.results["timers"] = results

    # -- 5: cost of automatic stepping

    def start_stepping(self, period):
        """The real program, driven as a user would: Tab to the scroll bar,
        Home (1 ms), Right for longer periods, then a click on 自動：開始."""
        probe = Probe(self.tools, "signal", [self.shingo])
        deadline = time.monotonic() + 3
        while self.x.active_window() != probe.info["window"] and time.monotonic() < deadline:
            time.sleep(0.02)
        self.x.key("Tab", 6)   # 青 → 黄 → 赤 → リセット → 閉じる → 連続 → the scroll bar
        self.x.key("Home")
        if period > 1:
            self.x.key("Right", period - 1)
        self.x.click(probe.info["x"] + 596, probe.info["y"] + 32)
        return probe

    def stepping(self):
        window = 2.0 if self.quick else 5.0
        rounds = 1 if self.quick else 3
        slices = 10
        log("cost of automatic stepping: %d rounds of %.0f s at 1 ms and 10 ms, shingo and the "
            "bare Xlib stepping floor in turn" % (rounds, window))
        results = {}
        for period in (1, 10):
            runs = {"ours": [], "floor": []}
            for _ in range(rounds):
                for kind in ("ours", "floor"):
                    if kind == "ours":
                        probe = self.start_stepping(period)
                    else:
                        probe = Probe(self.tools, "mapped",
                                      [self.tool("xlib_lamps"), "--step", str(period)])
                    try:
                        time.sleep(0.5)
                        pids = {"program": probe.pid, "server": self.x.server_pid}
                        first = {k: Usage(v) for k, v in pids.items()}
                        last = dict(first)
                        sliced = {k: [] for k in pids}
                        for _ in range(slices):
                            time.sleep(window / slices)
                            for k, v in pids.items():
                                now = Usage(v)
                                sliced[k].append(now.since(last[k]))
                                last[k] = now
                        runs[kind].append({k: {"total": last[k].since(first[k]),
                                               "slices": sliced[k]} for k in pids})
                    finally:
                        probe.quit()
            results[period] = runs
        self.results["stepping"] = results

    # -- 6: one step's instructions

    def instructions(self):
        steps = 150 if self.quick else 300
        log("one step's instructions: callgrind over %d steps per phase, then native timing" % steps)
        out_dir = tempfile.mkdtemp(prefix="shingo-callgrind-")
        prefix = os.path.join(out_dir, "callgrind.out")
        try:
            done = subprocess.run(
                ["valgrind", "--tool=callgrind", "--collect-atstart=no",
                 "--callgrind-out-file=" + prefix, self.tool("StepInstructions"), str(steps)],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=True)
            totals = self.callgrind_totals(prefix)
        finally:
            subprocess.run(["rm", "-rf", out_dir])
        calls = {}
        for line in done.stdout.splitlines():
            name, _, count = line.split()
            calls[name] = int(count) / steps
        native = {}
        done = subprocess.run([self.tool("StepInstructions"), str(steps)], stdout=subprocess.PIPE,
                              text=True, check=True)
        for line in done.stdout.splitlines():
            name, _, _, ns = line.split()
            native[name] = float(ns)
        self.results["instructions"] = {"steps": steps, "totals": totals, "calls": calls,
                                        "native_ns": native}

    @staticmethod
    def callgrind_totals(prefix):
        """Instructions per phase: one dump per phase, named after it."""
        totals = {}
        for path in glob.glob(prefix + ".*"):
            name = total = None
            with open(path) as f:
                for line in f:
                    if line.startswith("desc: Trigger: Client Request: "):
                        name = line.split(": ", 2)[2].strip().split()[-1]
                    elif line.startswith("totals:"):
                        total = int(line.split()[1])
            if name is not None and total is not None:
                totals[name] = total
        return totals

    def run_handlers_only(self):
        self.x = XSession().start()
        try:
            self.handlers()
        finally:
            self.x.stop()
        return self.results

    def run(self):
        self.x = XSession().start()
        try:
            for name, reader in self.BUSES.items():
                self.start_bus(name, reader)
            self.startup()
            self.handlers()
            self.idle()
            self.stepping()
            self.timers()
        finally:
            self.stop_buses()
            self.x.stop()
        self.instructions()
        return self.results


# ---------------------------------------------------------------- report


def ratio(a, b):
    return a / b if b else float("inf")


def fmt(value, digits=1):
    if value is None or value != value:
        return "–"
    return "%.*f" % (digits, value)


def met(ok):
    return "**met**" if ok else "**missed**"


class Report:
    def __init__(self, results):
        self.r = results
        self.summary = []   # (measure, ours, floor, ratio, target, verdict)
        self.sections = []

    def table(self, header, rows):
        lines = ["| " + " | ".join(header) + " |",
                 "|" + "|".join("---" if i == 0 else "--:" for i in range(len(header))) + "|"]
        lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
        return "\n".join(lines)

    def handler_rows(self):
        handlers = self.r.get("handlers")
        # Figures saved before the launcher are the direct start alone.
        if isinstance(handlers, list):
            handlers = {"direct": handlers}
        if handlers and handlers.get("launcher"):
            honoured, direct = handlers["launcher"], handlers.get("direct") or []
            self.summary.append(("Spawn to a SIGTERM honoured (SigBlk or SigCgt has it)",
                                 fmt(median(honoured), 2) + " ms",
                                 fmt(median(direct), 2) + " ms (real program started directly, SigCgt)",
                                 fmt(ratio(median(honoured), median(direct)), 2) + "×", "≤ 5 ms",
                                 met(median(honoured) <= 5.0),
                                 "min %s ms; the launcher holds it back from its first instruction, "
                                 "the real program's handlers come after the dynamic loader's work"
                                 % fmt(min(honoured), 2)))
        elif handlers and handlers.get("direct"):
            direct = handlers["direct"]
            self.summary.append(("Spawn to the SIGTERM handler installed",
                                 fmt(median(direct), 2) + " ms", "–", "–", "≤ 5 ms",
                                 met(median(direct) <= 5.0),
                                 "min %s ms; the dynamic loader's work before main" % fmt(min(direct), 2)))

    def startup(self):
        seen = self.r["startup"]
        names = {"shingo": "shingo, no session bus",
                 "shingo_bus": "shingo, session bus, accessibility off",
                 "shingo_reader": "shingo, session bus, screen reader on",
                 "xlib": "floor (a): bare Xlib, three XFillArc lamps",
                 "fltk": "floor (b): FLTK window, one line of IPAPGothic"}
        frame = {k: [s["frame_ms"] for s in v] for k, v in seen.items()}
        mapped = {k: [s["mapped_ms"] for s in v] for k, v in seen.items()}
        cpu = {k: [s["cpu_ms"] for s in v if "cpu_ms" in s] for k, v in seen.items()}
        rows = []
        for key in ("shingo", "shingo_bus", "shingo_reader", "xlib", "fltk"):
            rows.append([names[key], fmt(median(mapped[key])), fmt(median(frame[key])),
                         fmt(min(frame[key])), fmt(max(frame[key])), fmt(median(cpu[key])),
                         fmt(ratio(median(frame[key]), median(frame["xlib"])), 2),
                         fmt(ratio(median(frame[key]), median(frame["fltk"])), 2)])
        for key in ("shingo", "shingo_bus"):
            r = ratio(median(frame[key]), median(frame["fltk"]))
            self.summary.append(("Start-up to first complete frame, " + names[key].split(", ", 1)[1],
                                 fmt(median(frame[key])) + " ms",
                                 fmt(median(frame["fltk"])) + " ms (FLTK floor)", fmt(r, 2) + "×",
                                 "≤ 1.0× FLTK floor", met(r <= 1.0),
                                 "bare Xlib: %s ms" % fmt(median(frame["xlib"]))))
        r_reader = ratio(median(frame["shingo_reader"]), median(frame["shingo"]))
        self.summary.append(("Start-up to first complete frame, screen reader on",
                             fmt(median(frame["shingo_reader"])) + " ms",
                             fmt(median(frame["shingo"])) + " ms (shingo, no bus)",
                             fmt(r_reader, 2) + "×", "no later than without",
                             met(median(frame["shingo_reader"]) <= median(frame["shingo"]) + 1.0),
                             "the module loads after the first frame; CPU by then %s ms against %s ms"
                             % (fmt(median(cpu["shingo_reader"])), fmt(median(cpu["shingo"])))))
        self.handler_rows()
        self.sections.append(
            "## 1. Start-up\n\nWith a session bus: a bus of the bench's own on which the AT-SPI "
            "bus launcher runs with its IsEnabled and ScreenReaderEnabled switches off, as on a "
            "desktop without a screen reader, or on, as a screen reader leaves them (then the "
            "registry runs too), each launcher with its settings in memory rather than in the "
            "user's shared dconf database; "
            "the other runs have no bus at all. "
            "From `posix_spawn` to the first poll (every 1 ms, `XGetImage` on the "
            "window) that finds the complete first frame: the three dark lamps at their centres "
            "and, for shingo and the FLTK floor, the caption's dark pixels on the button face at client "
            "(446..475, 60..85). \"Mapped\" is the first poll at which the window could be read at "
            "all; \"CPU\" the CPU time of the program's main thread by its first frame "
            "(`schedstat`; shingo starts no other thread before it). shingo draws its window itself, straight on Xlib: its own rasteriser "
            "paints the picture, FreeType its text (faces found through fontconfig), and the "
            "picture goes to the window with MIT-SHM; the FLTK floor draws through FLTK and Xft. "
            "Medians of %d "
            "alternating runs, ms.\n\n" % len(frame["shingo"])
            + self.table(["Program", "mapped", "first frame", "min", "max", "CPU",
                          "÷ Xlib floor", "÷ FLTK floor"], rows))

        rss = {k: [s["rss_kb"] / 1024 for s in v] for k, v in seen.items()}
        hwm = {k: [s["hwm_kb"] / 1024 for s in v] for k, v in seen.items()}
        rows = []
        for key in ("shingo", "shingo_bus", "shingo_reader", "fltk", "xlib"):
            mapped_module = sum(1 for s in seen[key] if s.get("module"))
            rows.append([names[key], fmt(median(rss[key]), 2), fmt(median(hwm[key]), 2),
                         fmt(ratio(median(rss[key]), median(rss["fltk"])), 2),
                         fmt(ratio(median(hwm[key]), median(hwm["fltk"])), 2),
                         "%d of %d" % (mapped_module, len(seen[key])) if key.startswith("shingo") else "–"])
        for key in ("shingo", "shingo_bus", "shingo_reader"):
            r_rss = ratio(median(rss[key]), median(rss["fltk"]))
            r_hwm = ratio(median(hwm[key]), median(hwm["fltk"]))
            reader = key == "shingo_reader"
            self.summary.append(("Resident set after start (VmRSS / VmHWM), " + names[key].split(", ", 1)[1],
                                 "%s / %s MiB" % (fmt(median(rss[key]), 1), fmt(median(hwm[key]), 1)),
                                 "%s / %s MiB (FLTK)" % (fmt(median(rss["fltk"]), 1), fmt(median(hwm["fltk"]), 1)),
                                 "%s× / %s×" % (fmt(r_rss, 2), fmt(r_hwm, 2)),
                                 "(reported)" if reader else "≤ 1.0× FLTK floor",
                                 "–" if reader else met(r_rss <= 1.0),
                                 "" if reader else "the picture is held once, in the segment it "
                                 "shares with the X server (MIT-SHM); on X11 none of Wayland's "
                                 "libraries is mapped (that backend is a module, see the findings)"))
        self.sections.append(
            "## 2. Memory\n\n`VmRSS` and `VmHWM` from `/proc/PID/status`, 0.5 s after the first "
            "complete frame, in the same runs as section 1; \"bridge loaded\" counts the runs whose "
            "`/proc/PID/maps` held `libshingo-atspi.so` at that moment. Medians, MiB.\n\n"
            + self.table(["Program", "VmRSS", "VmHWM", "VmRSS ÷ FLTK", "VmHWM ÷ FLTK", "bridge loaded"], rows))

    def idle(self):
        u = self.r["idle"]
        names = [("shingo", "shingo, no session bus"), ("shingo_bus", "shingo, session bus, accessibility off"),
                 ("shingo_reader", "shingo, session bus, screen reader on"),
                 ("fltk", "floor: FLTK window"), ("xlib", "floor: bare Xlib"),
                 ("Xvfb", "the X server (Xvfb)")]
        rows = []
        for key, label in names:
            v = u[key]
            calls = u["strace"].get(key)
            rows.append([label, fmt(v["seconds"], 1), fmt(v["cpu_ms_ticks"], 0), fmt(v["cpu_ms"], 3),
                         v["switches"], fmt(median(v["switch_samples"]), 0),
                         "–" if calls is None else sum(calls.values()),
                         "–" if not calls else ", ".join("%s %d" % kv for kv in sorted(calls.items()))])
        fltk_calls = sum(u["strace"]["fltk"].values())
        for key, label in names[:3]:
            ours = u[key]
            ours_calls = sum(u["strace"][key].values())
            self.summary.append(("Idle, 10 s, stepping off, %s: wake-ups (context switches; syscalls)"
                                 % label.split(", ", 1)[1],
                                 "%d; %d" % (ours["switches"], ours_calls),
                                 "%d; %d (FLTK)" % (u["fltk"]["switches"], fltk_calls),
                                 "–", "none", met(ours["switches"] == 0 and ours_calls == 0),
                                 "see section 3" if ours["switches"] != 0
                                 else "the loop blocks in poll() with no timeout" if ours_calls == 0
                                 else "no timer runs; the calls are the loop reading what came "
                                      "in on the bus (see section 3)"))
        self.sections.append(
            "## 3. Idle\n\nThe programs side by side on the screen, automatic stepping off, "
            "measured from 1 s after their first frames. CPU from `utime+stime` "
            "(`/proc/PID/stat`, 10 ms ticks) and from `schedstat` (ns); wake-ups are voluntary + "
            "involuntary context switches of all threads (`/proc/PID/task/*/status`), in total and "
            "as the median of ten equal slices; syscalls from `strace -c -f -p` attached for as "
            "long again afterwards (attaching interrupts the wait in progress, which strace "
            "shows as one restarted call).\n\n"
            + self.table(["Process", "s", "CPU ms (ticks)", "CPU ms (schedstat)", "wake-ups",
                          "median per slice", "syscalls", "by name"], rows))

    def timers(self):
        t = self.r["timers"]
        rows = []
        for period in sorted(t, key=int):
            entry = t[period]
            period_ms = int(period)
            for kind, label in (("ours", "shingo (TForm1 on X11)"), ("floor", "floor: timerfd loop")):
                runs = entry[kind]
                rate = median([x["rate"] for x in runs])
                ideal = 1000.0 / period_ms
                deviations = [d for x in runs for d in x["deviations"]]
                drift = median([x["drift_ms"] for x in runs])
                per_thousand = median([x["drift_ms"] / max(x["ticks"] - 1, 1) * 1000 / period_ms
                                       for x in runs])
                missed = sum(x["missed"] for x in runs)
                rows.append(["%d ms" % period_ms, label, "%d×%d" % (entry["rounds"], entry["ticks"]),
                             fmt(rate, 2), fmt(ideal, 2), fmt(100 * rate / ideal, 2),
                             fmt(median(deviations), 3), fmt(percentile(deviations, 99), 3),
                             fmt(max(deviations), 3), fmt(drift, 3), fmt(per_thousand, 3), missed])
            if period_ms == 1:
                runs = entry["ours"]
                rate = median([x["rate"] for x in runs])
                deviations = [d for x in runs for d in x["deviations"]]
                per_thousand = median([x["drift_ms"] / max(x["ticks"] - 1, 1) * 1000 for x in runs])
                floor_runs = entry["floor"]
                floor_rate = median([x["rate"] for x in floor_runs])
                floor_dev = [d for x in floor_runs for d in x["deviations"]]
                self.summary.append((
                    "Timer at 1 ms: steps/s; p99 deviation; drift per 1000 steps",
                    "%s/s (%s %%); %s ms; %s ms" % (fmt(rate, 1), fmt(rate / 10, 2),
                                                     fmt(percentile(deviations, 99), 3),
                                                     fmt(per_thousand, 2)),
                    "%s/s; %s ms (timerfd)" % (fmt(floor_rate, 1), fmt(percentile(floor_dev, 99), 3)),
                    fmt(ratio(rate, floor_rate), 3) + "× rate",
                    "≥ 99.5 %; < 0.2 ms; < 1 ms",
                    "; ".join(met(ok) for ok in (rate >= 995, percentile(deviations, 99) < 0.2,
                                                 per_thousand < 1.0)),
                    "the bare timerfd floor gets %s %% and p99 %s ms in the same run: late "
                    "wake-ups on this machine" % (fmt(floor_rate / 10, 2),
                                                  fmt(percentile(floor_dev, 99), 3))
                    if floor_rate < 995 or percentile(floor_dev, 99) >= 0.2 else "see section 4"))
        rows.append(["1, 2, 5, 10 ms", "original platform (documented, not measured)", "–",
                     "≈ 64", "1000 / P", "6.4 at 1 ms", "–", "–", "–", "–", "–", "–"])
        self.sections.append(
            "## 4. Timer precision\n\n`bench/TimerPrecision` runs the real program (`RunShingo` "
            "over the X11 backend) on the Xvfb, sets `ScrollBar1` to the period, wraps "
            "`Timer1`'s `OnTimer` to take a `CLOCK_MONOTONIC` time before the form's own "
            "`Timer1Timer` (step and repaint included) and presses `自動：開始`; the floor is a "
            "bare periodic timerfd waited on with `poll` + `read`. Rounds alternate between the "
            "two. Rate: median over rounds of (N−1) ÷ (last − first tick). Deviation: "
            "|interval − period| over all intervals of all rounds. Drift: last − first − "
            "(N−1)·period, median over rounds, also in periods per 1000 steps. Missed: ticks the "
            "timer's grid held that were never delivered (both deliver one tick per wake-up, as a "
            "window-system timer does), summed over rounds. Times in ms.\n\n"
            + self.table(["Period", "Path", "rounds×ticks", "steps/s", "ideal", "% of ideal",
                          "median dev", "p99 dev", "max dev", "drift", "drift (periods/1000)",
                          "missed"], rows)
            + "\n\nThe original platform's message timer, for comparison (documented, not "
            "measured): periods below 10 ms are raised to 10 ms and ticks come on the system "
            "clock's 15.6 ms grid, so \"1 ms\" (and 2, 5, 10 ms) gives about 64 steps/s, and "
            "longer periods come out rounded to that grid.")

    def stepping(self):
        s = self.r["stepping"]
        rows = []
        for period in sorted(s, key=int):
            runs = s[period]
            figures = {}
            for kind in ("ours", "floor"):
                prog = [sl["cpu_pct"] for run in runs[kind] for sl in run["program"]["slices"]]
                serv = [sl["cpu_pct"] for run in runs[kind] for sl in run["server"]["slices"]]
                prog_ticks = [sl["cpu_pct_ticks"] for run in runs[kind] for sl in run["program"]["slices"]]
                wake = [sl["switches"] / sl["seconds"] for run in runs[kind] for sl in run["program"]["slices"]]
                figures[kind] = (median(prog), median(prog_ticks), median(serv), median(wake), len(prog))
            for kind, label in (("ours", "shingo"), ("floor", "floor: bare Xlib stepping lamps")):
                prog, prog_ticks, serv, wake, n = figures[kind]
                rows.append(["%d ms" % int(period), label, n, fmt(prog, 2), fmt(prog_ticks, 1),
                             fmt(serv, 2), fmt(prog + serv, 2),
                             fmt(ratio(prog, figures["floor"][0]), 2),
                             fmt(ratio(serv, figures["floor"][2]), 2), fmt(wake, 0)])
            if int(period) == 1:
                prog, _, serv, _, _ = figures["ours"]
                fprog, _, fserv, _, _ = figures["floor"]
                self.summary.append((
                    "Automatic stepping at 1 ms: CPU of program; of Xvfb",
                    "%s %%; %s %%" % (fmt(prog, 2), fmt(serv, 2)),
                    "%s %%; %s %% (bare Xlib)" % (fmt(fprog, 2), fmt(fserv, 2)),
                    "%s×; %s×" % (fmt(ratio(prog, fprog), 2), fmt(ratio(serv, fserv), 2)),
                    "program ≤ 1.1×, Xvfb ≤ 1.2× the floor",
                    "%s; %s" % (met(ratio(prog, fprog) <= 1.1), met(ratio(serv, fserv) <= 1.2)),
                    "at most one paint a frame: the damaged rectangle painted in memory, "
                    "then one XShmPutImage of it, where the floor draws two arcs on the "
                    "window at every step (see the findings)"))
        self.sections.append(
            "## 5. Cost of automatic stepping\n\nThe real program driven through XTest (Tab ×6 "
            "to the scroll bar, Home → 1 ms, Right ×9 more for 10 ms, a click on `自動：開始` at "
            "client (596, 32)); the floor is the bare Xlib lamps window stepping the same lamps "
            "on a timerfd with `XFillArc`. CPU in % of one core over slices of 0.5 s (median of "
            "all slices of all rounds; schedstat, with `utime+stime` beside it for the program), "
            "for the program and for the X server that draws what it sends.\n\n"
            + self.table(["Period", "Program", "slices", "program CPU %", "(utime+stime)",
                          "Xvfb CPU %", "sum", "program ÷ floor", "Xvfb ÷ floor",
                          "wake-ups/s"], rows))

    def instructions(self):
        i = self.r["instructions"]
        totals, steps, native = i["totals"], i["steps"], i["native_ns"]
        empty = totals.get("empty", 0)

        def per_step(name):
            return (totals[name] - empty) / steps

        labels = [
            ("click", "a click on 連続 (input, step, repaint on the headless canvas)"),
            ("tick", "a Timer1 tick at 1 ms (step, repaint on the headless canvas)"),
            ("ours", "a Timer1 tick, repaint onto a canvas that draws nothing: our code alone"),
            ("reset", "floor: the same loop with a repaint-free Reset"),
            ("count", "floor: the step counter's arithmetic alone"),
            ("empty", "the measuring itself (not subtracted from this row)"),
        ]
        rows = []
        for name, label in labels:
            value = per_step(name) if name != "empty" else totals[name] / steps
            rows.append([name, label, "{:,.0f}".format(value),
                         fmt(ratio(per_step(name), per_step("reset")), 0)
                         if name in ("click", "tick", "ours") else "–",
                         "%.0f" % i["calls"].get(name, 0) if name == "ours" else "–",
                         fmt(native.get(name), 1)])
        self.summary.append(("One step's instructions (tick; our code alone)",
                             "{:,.0f}; {:,.0f}".format(per_step("tick"), per_step("ours")),
                             "{:,.0f} (repaint-free Reset)".format(per_step("reset")),
                             "{:.0f}× (our code)".format(ratio(per_step("ours"), per_step("reset"))),
                             "(reported)", "–",
                             "%s %% of a tick is the software rasteriser's drawing (the "
                             "headless backend paints with the one the desktops use)"
                             % fmt(100 * (1 - per_step("ours") / per_step("tick")), 1)))
        self.sections.append(
            "## 6. One step's work\n\n`bench/StepInstructions` on the headless backend under "
            "`valgrind --tool=callgrind --collect-atstart=no`; collection is switched on only "
            "around each measured step (`CALLGRIND_TOGGLE_COLLECT`) and one profile is dumped "
            "per phase. Instructions per step over %d steps, with the cost of an empty "
            "iteration subtracted. The floor is the same loop with `BtnResetClick` while every "
            "lamp is already dark: it writes the same three lamp colours but changes none, so "
            "it pays for the handler call and the paint pass that finds nothing to do, and the "
            "difference is what changing two lamps, invalidating and repainting them costs. "
            "The native column times the same phases outside valgrind (median of 11 rounds, "
            "ns per step, `steady_clock` reads included).\n\n" % steps
            + self.table(["Phase", "What one step is", "instructions", "÷ floor",
                          "canvas calls", "native ns"], rows))

    def render(self, machine, took):
        self.startup()
        self.idle()
        self.timers()
        self.stepping()
        self.instructions()
        summary = self.table(["Measure", "shingo", "floor (same run)", "ratio", "target", "",
                              "why"], self.summary)
        return summary, "\n\n".join(self.sections)


def machine_info():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    load = open("/proc/loadavg").read().split()[:3]
    return {
        "nproc": os.cpu_count(),
        "cpu": model,
        "kernel": platform.release(),
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "load": " ".join(load),
    }


def write_docs(summary, details, machine, took, command, findings, build_included):
    header = (
        "# Benchmarks\n\n"
        "Written by `%s`; do not edit by hand (the analysis at the end comes from "
        "`bench/findings.md`).\n\n"
        "- Date: %s\n"
        "- Machine: %s cores (`nproc`), %s, Linux %s; load average %s at the start\n"
        "- X: Xvfb 1280×1024×24 with openbox, started by the benchmark\n"
        "- Command: `%s`; the whole run%s took %s\n\n"
        "Every figure stands beside a floor measured in the same run (runs alternate; figures "
        "are medians of at least ten runs or samples), and ratios are quoted. The machine is "
        "shared and noisy, so the floors are the yardstick, not the absolute times.\n\n"
        % ("make bench", machine["date"], machine["nproc"], machine["cpu"], machine["kernel"],
           machine["load"], command, ", build included," if build_included else "", took))
    text = header + "## Summary\n\n" + summary + "\n\n" + details + "\n"
    if findings:
        text += "\n" + findings.strip() + "\n"
    with open(os.path.join(TOP, "docs", "benchmarks.md"), "w") as out:
        out.write(text)


def main():
    # Everything here measures the program on X: run inside a Wayland
    # session, the caller's WAYLAND_DISPLAY would take it to the compositor.
    os.environ.pop("WAYLAND_DISPLAY", None)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--quick", action="store_true", help="fewer rounds, for trying changes")
    parser.add_argument("--started", type=float, help="when make bench started (epoch seconds)")
    parser.add_argument("--results", help="save the raw figures as JSON here "
                        "(default: BUILD/bench-results.json)")
    parser.add_argument("--from-results", help="write the report from saved figures, measure nothing")
    parser.add_argument("--only", choices=["handlers"],
                        help="measure one section and print its row, write nothing "
                        "(handlers: spawn to a SIGTERM honoured, shingo beside the real program started directly)")
    args = parser.parse_args()

    if args.only == "handlers":
        results = Bench(args.build, args.quick).run_handlers_only()
        report = Report(results)
        report.handler_rows()
        print(report.table(["Measure", "shingo", "Baseline", "Ratio", "Target", "Verdict", "Notes"],
                           report.summary))
        print("load average: %.2f %.2f %.2f" % os.getloadavg())
        return

    started = args.started or time.time()
    machine = machine_info()
    if args.from_results:
        with open(args.from_results) as f:
            saved = json.load(f)
        results, took_s, machine = saved["results"], saved["took_s"], saved["machine"]
        build_included = saved.get("build_included", False)
    else:
        results = Bench(args.build, args.quick).run()
        took_s = time.time() - started
        # make bench gives the time it started, before its build.
        build_included = args.started is not None
        # Kept beside the build, so the report can be written again
        # (--from-results) without measuring again.
        with open(args.results or os.path.join(args.build, "bench-results.json"), "w") as out:
            json.dump({"results": results, "took_s": took_s, "machine": machine,
                       "build_included": build_included}, out)
    took = "%d min %02d s" % (took_s // 60, took_s % 60)
    findings_path = os.path.join(TOP, "bench", "findings.md")
    findings = open(findings_path).read() if os.path.exists(findings_path) else ""
    summary, details = Report(results).render(machine, took)
    command = "make bench" + (" (quick)" if args.quick else "")
    write_docs(summary, details, machine, took, command, findings, build_included)
    print("## Summary\n\n" + summary + "\n\n" + details)
    log("bench: done in %s; written to docs/benchmarks.md" % took)


if __name__ == "__main__":
    main()
