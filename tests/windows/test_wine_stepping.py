"""Automatic stepping on the Windows timer, seen on screen, judged as the
X11 suite judges it: bounds with slack for a busy machine, chosen so that
the wrong behaviour falls well outside them."""

import time

from harness import READOUT_AREA, wait_for
from windesk import WineCase


class Stepping(WineCase):

    def timeline(self, app, t0, done, timeout):
        """Watches the lamps until done(changes) or `timeout` seconds after
        t0; returns [(seconds after t0, state), ...] for every change seen."""
        changes = []
        last = None
        deadline = t0 + timeout
        while time.monotonic() < deadline:
            state = app.signal()
            if state != last:
                changes.append((time.monotonic() - t0, state))
                last = state
                if done(changes):
                    break
            time.sleep(0.01)
        return changes

    def first(self, changes, state):
        return next((t for t, s in changes if s == state), None)

    def set_fastest(self, app):
        """Focuses the scroll bar and moves it to 1 (1 ms)."""
        bar = app.control_rect("scroll bar")
        before = app.grab(bar)
        app.keys(*["Tab"] * 6)
        self.assertTrue(wait_for(lambda: app.grab(bar) != before, 2),
                        "the scroll bar did not show the focus after six Tabs")
        before = app.grab(bar)
        app.keys("Home")
        self.assertTrue(wait_for(lambda: app.grab(bar) != before, 2),
                        "Home did not move the scroll bar's thumb")
        app.settle()

    def assertUnchangedFor(self, app, seconds, what):
        before = app.grab(app.lamp_area())
        after = app.changes_within(before, seconds, app.lamp_area())
        self.assertIsNone(after, "the lamps changed %s" % what)

    def test_automatic_first_step_one_period_after_start(self):
        app = self.launch()
        app.click_control("自動：開始")
        t0 = time.monotonic()
        changes = self.timeline(app, t0, lambda c: c[-1][1] == "yellow", 3.5)
        blue, yellow = self.first(changes, "blue"), self.first(changes, "yellow")
        self.assertIsNotNone(blue, "no step within 3.5 s of 自動：開始: %s" % changes)
        self.assertGreaterEqual(blue, 0.75, "first step too early: %s" % changes)
        self.assertLessEqual(blue, 1.5, "first step late: %s" % changes)
        self.assertIsNotNone(yellow, "no second step: %s" % changes)
        self.assertAlmostEqual(yellow - blue, 1.0, delta=0.3, msg="period: %s" % changes)
        self.assertEqual([s for _, s in changes], ["none", "blue", "yellow"])

    def test_automatic_stepping_at_one_millisecond_is_seen_running(self):
        # At the fastest setting the lamps change faster than we can look;
        # every look finds one of the three lit, and 自動：終了 freezes them.
        app = self.launch()
        self.set_fastest(app)
        app.click_control("自動：開始")
        t0 = time.monotonic()
        changes = self.timeline(app, t0, lambda c: len(c) >= 15, 3.0)
        self.assertGreaterEqual(len(changes), 15, "too few changes at 1 ms: %s" % changes)
        self.assertEqual({s for _, s in changes[1:]}, {"blue", "yellow", "red"},
                         "a look found other than one lit lamp: %s" % changes)
        app.click_control("自動：終了")
        app.settle()
        self.assertUnchangedFor(app, 0.5, "after 自動：終了 at 1 ms")

    def test_stop_keeps_the_last_lamp(self):
        app = self.launch()
        app.click_control("自動：開始")
        t0 = time.monotonic()
        changes = self.timeline(app, t0, lambda c: c[-1][1] == "blue", 2.5)
        self.assertEqual(changes[-1][1], "blue", "no first step: %s" % changes)
        app.click_control("自動：終了")
        self.assertUnchangedFor(app, 1.6, "after 自動：終了")
        self.assertEqual(app.signal(), "blue")

    def test_stepping_goes_on_while_minimised(self):
        app = self.launch()
        readout = READOUT_AREA.scaled(self.t)
        before = app.grab(readout)
        app.click_control("自動：開始")
        t0 = time.monotonic()
        # The press has been handled once the readout shows the period
        # (Wine would otherwise handle the minimise request before the
        # queued click, which no hand is quick enough to do).
        self.assertTrue(wait_for(lambda: app.grab(readout) != before, 0.5),
                        "自動：開始 did not show the period")
        self.x.iconify(app.window)
        self.assertTrue(wait_for(lambda: not self.x.viewable(app.window), 2),
                        "the window did not minimise")
        wait_for(lambda: time.monotonic() - t0 > 1.4, 3)
        app.restore_from_taskbar()
        self.assertTrue(wait_for(lambda: self.x.viewable(app.window), 3),
                        "the window did not come back")
        app.settle()
        state, seen_at = app.signal(), time.monotonic() - t0
        self.assertLess(seen_at, 1.95, "restoring took too long to tell")
        self.assertEqual(state, "blue", "%.2f s after 自動：開始, with the first tick due at 1 s "
                         "while the window was minimised" % seen_at)
