#!/usr/bin/python3
"""shingo on Wayland beside its floor, a bare wl_shm client of our own
(bench/floors/wayland_lamps.cpp), on headless sway; written to
docs/benchmarks-wayland.md.

    bench/wayland/run.py [--build build-bench] [--quick] [--floor-only]
    bench/wayland/run.py --from-results build-bench/bench-wayland-results.json

Sections:
  1. Start-up: from just before the spawn to the compositor mapping the
     program's first toplevel (sway's IPC `window` event `new`, which
     wlroots raises when the surface's first buffer is committed), for the
     program and the floor, alternating. After each run one picture of the
     window (grim) says whether that first frame was complete: the three
     dark lamps at their centres.
  2. Stepping: the compositor's CPU (sway's, all threads, schedstat) and
     the client's while the lamps step every 1 ms and every 16 ms, in
     slices of 0.5 s. One commit a frame means sway does no more at 1 ms
     than at 16 ms.

sway runs as nobody with its own runtime folder (tests/desktop's
SwayWayland); the clients run as root with WAYLAND_DISPLAY set and no
DISPLAY, which is how the program chooses Wayland. Without --floor-only a
program that shows no Wayland toplevel (a build without the Wayland
backend) is reported as such and only the floor is measured. Nothing
passes or fails on a time: the figures stand beside the floor's from the
same run.
"""

import argparse
import datetime
import json
import os
import re
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "desktop"))
sys.path.insert(0, os.path.join(TOP, "bench"))

import private_desktop  # noqa: E402
import wayland_seat  # noqa: E402
from run import BUS_VARIABLES, cpu_ns, machine_info, median  # noqa: E402

# Where the floor draws its lamps, and the signal too (client coordinates).
LAMP_CENTRES = [(24 + 56, 16 + 56), (152 + 56, 16 + 56), (280 + 56, 16 + 56)]
DARK = [(0x00, 0x00, 0x44), (0x55, 0x55, 0x00), (0x66, 0x00, 0x00)]


def log(*args):
    print(*args, file=sys.stderr, flush=True)


class SwayIpc:
    """sway's IPC socket, subscribed to window events; each event is read
    with the moment it arrived."""

    MAGIC = b"i3-ipc"
    SUBSCRIBE = 2

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self._send(self.SUBSCRIBE, json.dumps(["window"]).encode())
        _, reply = self._read()
        if not json.loads(reply).get("success"):
            raise RuntimeError("sway refused the subscription")

    def _send(self, kind, payload):
        self.sock.sendall(self.MAGIC + struct.pack("=II", len(payload), kind) + payload)

    def _exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("sway closed its IPC socket")
            data += chunk
        return data

    def _read(self):
        header = self._exactly(len(self.MAGIC) + 8)
        length, kind = struct.unpack("=II", header[len(self.MAGIC):])
        return kind, self._exactly(length)

    def new_window(self, pid, timeout):
        """The moment (time.monotonic) sway announced a new window of `pid`."""
        self.sock.settimeout(timeout)
        try:
            while True:
                _, payload = self._read()
                at = time.monotonic()
                event = json.loads(payload)
                if event.get("change") == "new" and event.get("container", {}).get("pid") == pid:
                    return at
        except socket.timeout:
            return None
        finally:
            self.sock.settimeout(None)

    def close(self):
        self.sock.close()


class Bench:
    def __init__(self, build, quick, floor_only):
        self.build = os.path.abspath(build)
        self.floor = os.path.join(self.build, "bench", "wayland_lamps")
        self.program = os.path.join(self.build, "shingo")
        self.quick = quick
        self.floor_only = floor_only
        self.sway = None
        self.seat = None
        self.ipc = None
        self.results = {}

    def client_env(self):
        env = {k: v for k, v in os.environ.items() if k not in BUS_VARIABLES and k != "DISPLAY"}
        env.update(self.sway.wayland_environment())
        env["WAYLAND_DISPLAY"] = self.sway.name
        env.pop("SWAYSOCK", None)
        return env

    def start(self):
        work = tempfile.mkdtemp(prefix="shingo-bench-wayland-")
        self.sway = private_desktop.SwayWayland(work).start()
        self.seat = wayland_seat.WaylandSeat(self.sway).start()
        self.ipc = SwayIpc(self.sway.wayland_environment()["SWAYSOCK"])

    def stop(self):
        for part in (self.ipc, self.seat, self.sway):
            if part is not None:
                part.close()

    def spawn(self, argv, log=None):
        """Starts argv (its protocol log to the file `log`, if given);
        returns (process, ms to its first frame or None)."""
        env = self.client_env()
        if log is not None:
            env["WAYLAND_DEBUG"] = "client"
        started = time.monotonic()
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=log or subprocess.DEVNULL)
        at = self.ipc.new_window(proc.pid, 10)
        return proc, None if at is None else (at - started) * 1000

    def complete(self, pid):
        """Whether the window of `pid` shows the three dark lamps."""
        window = self.seat.window_of(pid, 3)
        if window is None:
            return False
        x, y = window["rect"][:2]
        for (cx, cy), dark in zip(LAMP_CENTRES, DARK):
            image = self.seat.grab(x + cx, y + cy, 1, 1)
            if tuple(image.rgb[0:3]) != dark:
                return False
        return True

    @staticmethod
    def end(proc):
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

    def programs(self):
        found = [("floor", [self.floor])]
        if not self.floor_only:
            found.insert(0, ("shingo", [self.program]))
        return found

    # -- 1. start-up

    def startup(self):
        rounds = 4 if self.quick else 12
        log("start-up: %d rounds of %s" % (rounds, ", ".join(n for n, _ in self.programs())))
        seen = {name: {"frame_ms": [], "complete": 0} for name, _ in self.programs()}
        for r in range(rounds + 1):  # the first round fills the caches
            for name, argv in self.programs():
                proc, ms = self.spawn(argv)
                if ms is None:
                    self.end(proc)
                    if name == "shingo":
                        log("shingo showed no Wayland toplevel within 10 s: the floor alone from here")
                        self.floor_only = True
                        self.results["no_wayland_program"] = True
                        seen.pop("shingo", None)
                        break
                    raise RuntimeError("the floor showed no window")
                time.sleep(0.3)
                complete = self.complete(proc.pid)
                self.end(proc)
                if r > 0:
                    seen[name]["frame_ms"].append(ms)
                    seen[name]["complete"] += 1 if complete else 0
        self.results["startup"] = seen

    # -- 2. stepping

    def start_stepping(self, name, period, log=None):
        if name == "floor":
            proc, _ = self.spawn([self.floor, "--step", str(period)], log)
            return proc
        proc, ms = self.spawn([self.program], log)
        if ms is None:
            self.end(proc)
            return None
        x, y = self.settled_place(proc.pid)
        # As on X11: Tab to the scroll bar, Home (1 ms), Right for longer
        # periods, then a click on 自動：開始.
        for _ in range(6):
            self.seat.key("Tab")
        self.seat.key("Home")
        for _ in range(period - 1):
            self.seat.key("Right")
        self.seat.click(x + 596, y + 32)
        return proc

    def settled_place(self, pid):
        """Where the window of `pid` is once sway has stopped moving it.
        sway maps the program's toplevel at its first buffer and puts the
        title bar above it a configure later (the server-side decoration
        the program asks for), 25 px lower: keys and clicks sent at the
        first place miss their button."""
        last = None
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            window = self.seat.window_of(pid, 3)
            place = tuple(window["rect"][:2])
            if place == last:
                return place
            last = place
            time.sleep(0.1)
        return last

    def stepping(self):
        window = 2.0 if self.quick else 5.0
        rounds = 1 if self.quick else 3
        slices = 10
        log("stepping: %d round(s) of %.0f s at 1 and 16 ms" % (rounds, window))
        figures = {}
        sway_pid = self.sway.proc.pid
        for r in range(rounds):
            for period in (1, 16):
                for name, _ in self.programs():
                    proc = self.start_stepping(name, period)
                    if proc is None:
                        continue
                    time.sleep(1.0)
                    entry = figures.setdefault("%s@%d" % (name, period), {"sway": [], "client": []})
                    for _ in range(slices):
                        s0, c0, t0 = cpu_ns(sway_pid), cpu_ns(proc.pid), time.monotonic()
                        time.sleep(window / slices)
                        s1, c1, t1 = cpu_ns(sway_pid), cpu_ns(proc.pid), time.monotonic()
                        entry["sway"].append((s1 - s0) / 1e7 / (t1 - t0))
                        entry["client"].append((c1 - c0) / 1e7 / (t1 - t0))
                    self.end(proc)
        # Apart from the measured rounds, as the log costs the client time:
        # the commits the client made, from its protocol log.
        for period in (1, 16):
            for name, _ in self.programs():
                with tempfile.TemporaryFile() as protocol:
                    proc = self.start_stepping(name, period, protocol)
                    if proc is None:
                        continue
                    time.sleep(1.0 + window)
                    self.end(proc)
                    protocol.seek(0)
                    rate = commits_per_second(protocol.read().decode(errors="replace"), window)
                figures.setdefault("%s@%d" % (name, period), {"sway": [], "client": []})["commits_per_s"] = rate
        # The compositor with no client at all, for the figures' ground.
        entry = figures.setdefault("none", {"sway": [], "client": []})
        for _ in range(slices):
            s0, t0 = cpu_ns(sway_pid), time.monotonic()
            time.sleep(window / slices)
            entry["sway"].append((cpu_ns(sway_pid) - s0) / 1e7 / (time.monotonic() - t0))
        self.results["stepping"] = figures

    def run(self):
        self.start()
        try:
            self.startup()
            self.stepping()
        finally:
            self.stop()
        return self.results


# A request as libwayland's WAYLAND_DEBUG=client writes it:
# "[1942397.396]  -> wl_surface@9.commit()", the time in milliseconds.
COMMIT = re.compile(r"^\[\s*(\d+\.\d+)\]\s+-> wl_surface@\d+\.commit\(\)", re.M)


def commits_per_second(text, seconds):
    """Commits per second over the last `seconds` of a protocol log."""
    stamps = [float(m.group(1)) for m in COMMIT.finditer(text)]
    if not stamps:
        return 0.0
    last = stamps[-1]
    return sum(1 for t in stamps if t > last - seconds * 1000) / seconds


def fmt(value, digits=1):
    return "–" if value is None or value != value else "%.*f" % (digits, value)


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |",
             "|" + "|".join("---" if i == 0 else "--:" for i in range(len(header))) + "|"]
    return "\n".join(lines + ["| " + " | ".join(str(c) for c in row) + " |" for row in rows])


def report(results, machine, command):
    startup = results["startup"]
    floor = median(startup["floor"]["frame_ms"])
    rows = []
    for name, label in (("shingo", "shingo (its Wayland backend)"),
                        ("floor", "floor: bare wl_shm client, three circles and a line of text")):
        if name not in startup:
            continue
        frames = startup[name]["frame_ms"]
        rows.append([label, len(frames), fmt(median(frames)), fmt(min(frames)), fmt(max(frames)),
                     "%d of %d" % (startup[name]["complete"], len(frames)),
                     fmt(median(frames) / floor, 2) + "×"])
    summary = []
    if "shingo" in startup:
        r = median(startup["shingo"]["frame_ms"]) / floor
        summary.append(["Start-up to the first frame", fmt(median(startup["shingo"]["frame_ms"])) + " ms",
                        fmt(floor) + " ms (floor)", fmt(r, 2) + "×", "≤ 1.25× the floor",
                        "**met**" if r <= 1.25 else "**missed**"])
    stepping = results["stepping"]
    step_rows = []
    for key in sorted(stepping, key=lambda k: (k.split("@")[0], int(k.split("@")[1]) if "@" in k else 0)):
        entry = stepping[key]
        name, _, period = key.partition("@")
        label = {"shingo": "shingo", "floor": "floor (one commit a frame)",
                 "none": "no client"}[name]
        step_rows.append([label, period + " ms" if period else "–", len(entry["sway"]),
                          fmt(median(entry["sway"]), 2),
                          fmt(median(entry["client"]), 2) if entry["client"] else "–",
                          fmt(entry.get("commits_per_s"), 0)])
    for name in ("shingo", "floor"):
        at1, at16 = stepping.get(name + "@1"), stepping.get(name + "@16")
        if at1 and at16:
            r = median(at1["sway"]) / median(at16["sway"]) if median(at16["sway"]) else float("inf")
            summary.append(["sway's CPU, %s stepping at 1 ms ÷ at 16 ms" % name,
                            fmt(median(at1["sway"]), 2) + " %", fmt(median(at16["sway"]), 2) + " % (16 ms)",
                            fmt(r, 2) + "×", "no more at 1 ms (≤ 1.1×, the rounds' spread)"
                            if name == "shingo" else "(floor)",
                            ("**met**" if r <= 1.1 else "**missed**") if name == "shingo" else "–"])
            # A client that did not step says nothing of what stepping costs.
            if name == "shingo" and min(at1.get("commits_per_s") or 0, at16.get("commits_per_s") or 0) < 1:
                summary[-1][-1] = "**not stepping** (no commits)"
    note = ""
    if results.get("no_wayland_program"):
        note = ("\n\nshingo showed no Wayland toplevel in this run (a build without the Wayland "
                "backend, or one that fell back to X11): the floor alone was measured.\n")
    text = (
        "# Benchmarks on Wayland\n\n"
        "Written by `%s`; do not edit by hand (the analysis at the end comes from "
        "`bench/wayland/findings.md`).\n\n"
        "- Date: %s\n"
        "- Machine: %s cores (`nproc`), %s, Linux %s; load average %s at the start\n"
        "- Compositor: sway, headless (`WLR_BACKENDS=headless`, pixman renderer), run as nobody\n\n"
        "Every figure stands beside the floor's from the same run; the machine is shared, so the "
        "floor is the yardstick, not the absolute times.%s\n\n"
        "## Summary\n\n%s\n\n"
        "## 1. Start-up\n\nFrom just before the spawn to sway's IPC `window` event `new` for the "
        "client's process (wlroots maps an xdg_toplevel when its first buffer is committed). "
        "\"Complete\" counts the runs whose window, read with grim 0.3 s later, showed the three "
        "dark lamps at their centres. Medians, ms; runs alternate.\n\n%s\n\n"
        "## 2. Stepping\n\nCPU in %% of one core (schedstat, all threads), median of slices of "
        "0.5 s, 1 s after the stepping started; the program is driven as on X11 (Tab ×6, Home, "
        "Right for 16 ms, a click on 自動：開始), the floor steps on a timerfd and commits at most "
        "once a frame. Commits/s: the client's `wl_surface.commit` requests over the last "
        "seconds of a separate run of the same length with its protocol log on "
        "(`WAYLAND_DEBUG=client`), not measured for CPU.\n\n%s\n"
        % (command, machine["date"], machine["nproc"], machine["cpu"], machine["kernel"], machine["load"],
           note, table(["Measure", "shingo", "floor (same run)", "ratio", "target", ""], summary),
           table(["Program", "runs", "first frame", "min", "max", "complete", "÷ floor"], rows),
           table(["Client", "period", "slices", "sway CPU %", "client CPU %", "commits/s"], step_rows)))
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--quick", action="store_true", help="fewer rounds, for trying changes")
    parser.add_argument("--floor-only", action="store_true", help="measure the floor alone")
    parser.add_argument("--out", default=os.path.join(TOP, "docs", "benchmarks-wayland.md"))
    parser.add_argument("--from-results", help="write the report from saved figures, measure nothing")
    args = parser.parse_args()
    if args.from_results:
        with open(args.from_results) as f:
            saved = json.load(f)
        results, machine, command = saved["results"], saved["machine"], saved["command"]
    else:
        machine = machine_info()
        results = Bench(args.build, args.quick, args.floor_only).run()
        command = "bench/wayland/run.py" + (" --quick" if args.quick else "") + \
            (" --floor-only" if args.floor_only else "")
        # Kept beside the build, so the report can be written again.
        with open(os.path.join(args.build, "bench-wayland-results.json"), "w") as out:
            json.dump({"results": results, "machine": machine, "command": command}, out)
    text = report(results, machine, command)
    findings = os.path.join(HERE, "findings.md")
    if os.path.exists(findings):
        with open(findings) as f:
            text += "\n" + f.read().strip() + "\n"
    with open(args.out, "w") as out:
        out.write(text)
    print(text)


if __name__ == "__main__":
    main()
