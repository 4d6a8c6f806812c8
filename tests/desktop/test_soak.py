"""Long runs, for `make soak`: random input for a while, and automatic
stepping at 1 ms for a while. Each lasts $SHINGO_SOAK_SECONDS seconds; without
that variable (the ordinary suite) both are skipped.

After each the program must still answer, show a valid signal, not have
grown without bound, and close with status 0."""

import os
import random
import time
import unittest

from harness import only, CONTROL, DesktopCase, wait_for

SECONDS = float(os.environ.get("SHINGO_SOAK_SECONDS", "0") or 0)
VALID_SIGNALS = {"none", "blue", "yellow", "red"}
# Never the close button, and no key that closes (C, Alt+F4): the run is
# about everything else.
CLICKABLE = [name for name in CONTROL if name != "閉じる"]
KEYS = ["Tab", "S-Tab", "Left", "Right", "Up", "Down", "Prior", "Next", "Home", "End",
        "space", "Return", "Escape", "x"]


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


@unittest.skipUnless(SECONDS > 0, "soak runs only with SHINGO_SOAK_SECONDS set (make soak)")
@only("x11")
class Soak(DesktopCase):

    def assertStillWell(self, app, rss_before, what):
        self.assertIsNone(app.proc.poll(), "the program ended during %s (status %s):\n%s"
                          % (what, app.proc.poll(), app.output()))
        # Close any error box the run may have provoked, then check the
        # window still answers: 赤 lights red.
        app.click_control("自動：終了")
        for w in app.windows():
            if w.id != app.window.id:
                app.keys("Return")
        app.click_control("赤")
        self.assertSignal(app, "red", what="after %s" % what)
        grown = resident_kib(app.pid) - rss_before
        self.assertLess(grown, 20 * 1024, "resident memory grew by %d KiB during %s"
                        % (grown, what))
        app.click_control("閉じる")
        self.assertExitsCleanly(app, what="after %s, the program" % what)

    def test_random_input(self):
        app = self.launch()
        rss_before = resident_kib(app.pid)
        rng = random.Random(20261215)
        ox, oy = app.origin()
        deadline = time.monotonic() + SECONDS
        events = 0
        restarts = 0
        while time.monotonic() < deadline:
            choice = rng.random()
            if choice < 0.5:
                rect = CONTROL[rng.choice(CLICKABLE)]
                x = rect.left + rng.randrange(rect.width)
                y = rect.top + rng.randrange(rect.height)
                button = rng.choice([1, 1, 1, 2, 3])
                self.x.move(ox + x, oy + y)
                self.x.press(button)
                if rng.random() < 0.3:  # held a while: repeats, drags
                    time.sleep(rng.random() * 0.4)
                    self.x.move(ox + x + rng.randrange(-60, 61), oy + y)
                self.x.release(button)
            elif choice < 0.9:
                app.keys(rng.choice(KEYS))
            else:
                time.sleep(rng.random() * 0.2)
            events += 1
            if events % 25 == 0:
                status = app.proc.poll()
                if status is not None:
                    # Tab then Space or Return on the close button is a
                    # road out like any other: it must end with status 0,
                    # and the run goes on with a new program.
                    self.assertEqual(status, 0, "the program ended with status %s after %d "
                                     "events:\n%s" % (status, events, app.output()))
                    restarts += 1
                    app = self.launch()
                    ox, oy = app.origin()
                    continue
                # Any error box is answered as a user would.
                if len(app.windows()) > 1:
                    app.keys("Return")
            signal = app.signal() if events % 50 == 0 else "none"
            self.assertIn(signal, VALID_SIGNALS, "lamps after %d events" % events)
        if restarts:
            rss_before = resident_kib(app.pid)
        self.assertStillWell(app, rss_before, "%d random events in %.0f s (%d closes on the way)"
                             % (events, SECONDS, restarts))

    def test_stepping_at_1_ms(self):
        app = self.launch()
        rss_before = resident_kib(app.pid)
        app.keys(*["Tab"] * 6 + ["Home"])  # the scroll bar, to its fastest end
        app.click_control("自動：開始")
        deadline = time.monotonic() + SECONDS
        seen = set()
        checks = 0
        while time.monotonic() < deadline:
            state = app.signal()
            self.assertIn(state, VALID_SIGNALS,
                          "lamps while stepping at 1 ms")
            seen.add(state)
            checks += 1
            self.assertIsNone(app.proc.poll(), "the program ended while stepping:\n"
                              + app.output())
            time.sleep(0.05)
        self.assertGreaterEqual(len(seen - {"none"}), 2, "the lamps did not step: %s" % seen)
        self.assertStillWell(app, rss_before, "%.0f s of stepping at 1 ms" % SECONDS)
