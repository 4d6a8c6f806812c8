#!/usr/bin/python3
"""What offering each key to a screen reader adds to a key press: the time
from an XTest key press to the window showing its effect, with Orca running
and without, for shingo and for a GTK 3 window beside it as the floor.

    bench/screenreader/key_latency.py PROGRAM [--presses N] [--out FILE]

On a private desktop of its own (tests/screenreader/session.py: Xvfb,
openbox, a session bus, Orca with no speech server), each program is shown
and Tab and Shift+Tab are pressed in turn; each press moves the keyboard
focus between the first two buttons, which redraws their focus frames. The
frames' region is found once per window (the pixels a Tab changes) and
then polled from the X server after each press until it shows the new
focus. With Orca running, every key is first offered to it through the
accessibility registry and waits for its answer; without a screen reader,
nothing is offered. Blocks run without, with, and again without Orca, so
that drift over the run shows. Nothing here passes or fails on a time; the
figures are printed beside the floor and written to FILE when given."""

import argparse
import datetime
import os
import statistics
import subprocess
import sys
import time

from Xlib import X

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "screenreader"))

from session import Desktop, Orca, PYTHON, wait_for  # noqa: E402

REFERENCE = os.path.join(TOP, "tests", "screenreader", "gtk_reference.py")
SETTLE = 0.6       # between presses, so that Orca has finished with the last key
POLL_LIMIT = 2.0   # a press that shows nothing by then is counted as lost


def log(*args):
    print(*args, file=sys.stderr, flush=True)


class Window:
    """A program's top-level window, found by its process id."""

    def __init__(self, desktop, pid, timeout=20):
        self.x = desktop.x
        root = self.x.screen().root
        client_list = self.x.intern_atom("_NET_CLIENT_LIST")
        wm_pid = self.x.intern_atom("_NET_WM_PID")

        def find():
            clients = root.get_full_property(client_list, X.AnyPropertyType)
            for wid in (clients.value if clients else []):
                window = self.x.create_resource_object("window", wid)
                owner = window.get_full_property(wm_pid, X.AnyPropertyType)
                if owner and owner.value[0] == pid:
                    return window
            return None

        self.window = wait_for(find, timeout, 0.05)
        if self.window is None:
            raise RuntimeError("no window of process %d appeared" % pid)
        geometry = wait_for(lambda: self.window.get_geometry(), timeout)
        self.width, self.height = geometry.width, geometry.height

    def pixels(self, box=None):
        x, y, w, h = box or (0, 0, self.width, self.height)
        image = self.window.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        return image.data

    def changed_box(self, before, after):
        """The bounding box of the pixels that differ between two images of
        the whole window."""
        stride = self.width * 4
        rows = [r for r in range(self.height) if before[r * stride:(r + 1) * stride] != after[r * stride:(r + 1) * stride]]
        if not rows:
            return None
        columns = [c for c in range(self.width)
                   if any(before[r * stride + c * 4:r * stride + c * 4 + 4] != after[r * stride + c * 4:r * stride + c * 4 + 4]
                          for r in rows)]
        return (columns[0], rows[0], columns[-1] - columns[0] + 1, rows[-1] - rows[0] + 1)


def press(desktop, name):
    from Xlib.ext import xtest
    held = []
    if name.startswith("S-"):
        held.append(desktop._code("Shift_L"))
        name = name[2:]
    for code in held:
        xtest.fake_input(desktop.x, X.KeyPress, code)
    desktop.x.sync()
    code = desktop._code(name)
    started = time.perf_counter()
    xtest.fake_input(desktop.x, X.KeyPress, code)
    desktop.x.sync()
    return started, lambda: release(desktop, [code] + held[::-1])


def release(desktop, codes):
    from Xlib.ext import xtest
    for code in codes:
        xtest.fake_input(desktop.x, X.KeyRelease, code)
    desktop.x.sync()


def measure(desktop, window, presses):
    """Milliseconds from each key press to the first change of the focus
    frames' region; None for a press that changed nothing, or that did not
    end with the focus on the other button."""
    # Calibrate: the region that one Tab changes, and how it looks with the
    # focus on either button once everything has settled (a toolkit may
    # animate the change).
    time.sleep(0.5)
    first = window.pixels()
    _, let_go = press(desktop, "Tab")
    let_go()
    time.sleep(0.8)
    box = window.changed_box(first, window.pixels())
    if box is None:
        raise RuntimeError("Tab changed nothing in the window")
    looks = {"Tab": window.pixels(box)}
    _, let_go = press(desktop, "S-Tab")
    let_go()
    time.sleep(0.8)
    looks["S-Tab"] = window.pixels(box)
    if looks["Tab"] == looks["S-Tab"]:
        raise RuntimeError("the focus did not come back with Shift+Tab")
    times = []
    for i in range(presses):
        key = "Tab" if i % 2 == 0 else "S-Tab"
        before = window.pixels(box)
        started, let_go = press(desktop, key)
        shown = None
        while time.perf_counter() - started < POLL_LIMIT:
            if window.pixels(box) != before:
                shown = (time.perf_counter() - started) * 1000.0
                break
        let_go()
        # The press counts only if the focus really went to the other button.
        if shown is not None and not wait_for(lambda: window.pixels(box) == looks[key], 2.0, 0.01):
            shown = None
        times.append(shown)
        time.sleep(SETTLE)
    return times


def run_block(program_argv, presses, with_orca):
    desktop = Desktop().start()
    try:
        if with_orca:
            Orca(desktop).start()
        process = desktop.spawn(program_argv)
        window = Window(desktop, process.pid)
        # Orca reads the window and its focus when it appears; let that pass.
        time.sleep(2.0 if with_orca else 0.5)
        if with_orca and "shingo" in os.path.basename(program_argv[0]):
            with open("/proc/%d/maps" % process.pid) as maps:
                if "libshingo-atspi.so" not in maps.read():
                    raise RuntimeError("the accessibility module did not load under Orca")
        return measure(desktop, window, presses)
    finally:
        desktop.stop()


def summary(times):
    shown = [t for t in times if t is not None]
    if not shown:
        return {"n": 0, "lost": len(times)}
    ordered = sorted(shown)
    return {"n": len(shown), "lost": len(times) - len(shown), "median": statistics.median(shown),
            "p90": ordered[min(len(ordered) - 1, int(0.9 * len(ordered)))], "min": ordered[0]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--presses", type=int, default=40)
    parser.add_argument("--out")
    args = parser.parse_args()
    programs = [("shingo", [os.path.abspath(args.program)]), ("GTK 3 window (floor)", [PYTHON, REFERENCE])]
    load = os.getloadavg()
    blocks = [("without a screen reader", False), ("Orca running", True), ("without a screen reader, again", False)]
    results = {}
    for label, with_orca in blocks:
        for name, argv in programs:
            log("%s, %s ..." % (name, label))
            results[(name, label)] = summary(run_block(argv, args.presses, with_orca))
    lines = ["| Program | condition | presses shown | lost | median ms | p90 ms | min ms |",
             "|---|---|--:|--:|--:|--:|--:|"]
    for label, _ in blocks:
        for name, _ in programs:
            r = results[(name, label)]
            if r["n"]:
                lines.append("| %s | %s | %d | %d | %.2f | %.2f | %.2f |"
                             % (name, label, r["n"], r["lost"], r["median"], r["p90"], r["min"]))
            else:
                lines.append("| %s | %s | 0 | %d | – | – | – |" % (name, label, r["lost"]))
    added = []
    for name, _ in programs:
        base = [results[(name, label)].get("median") for label, on in blocks if not on]
        base = [b for b in base if b is not None]
        orca = results[(name, "Orca running")].get("median")
        if base and orca is not None:
            added.append("- %s: Orca adds %.2f ms to the median key press (%.2f ms against %.2f ms, "
                         "the mean of the two blocks without)." % (name, orca - statistics.mean(base), orca,
                                                                    statistics.mean(base)))
    table = "\n".join(lines + [""] + added)
    print(table)
    if args.out:
        stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
        with open(args.out, "w", encoding="utf-8") as out:
            out.write("# Benchmarks: a key press with a screen reader\n\n"
                      "Written by `make bench-screenreader`; do not edit by hand.\n\n"
                      "- Date: %s\n- Machine: %d cores; load average %.2f %.2f %.2f at the start\n"
                      "- Command: `make bench-screenreader` (%s)\n\n"
                      "From an XTest key press (Tab and Shift+Tab in turn, %d ms apart) to the window "
                      "first changing the focus frames' region (polled from the X server); a press counts only if the focus then settles on the other button. With Orca "
                      "running, the program offers each key to the screen reader through the "
                      "accessibility registry and waits for its answer before acting on it, as GTK "
                      "programs do; without a screen reader the accessibility module is not even "
                      "loaded and nothing is offered. The GTK 3 window is the floor: it pays the same "
                      "round trip through its own bridge. Medians over the presses of each block.\n\n"
                      "%s\n" % (stamp, os.cpu_count(), load[0], load[1], load[2], " ".join(sys.argv[1:]),
                                int(SETTLE * 1000), table))


if __name__ == "__main__":
    main()
