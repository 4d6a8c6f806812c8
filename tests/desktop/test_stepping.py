"""Stepping by hand, automatic stepping on the timer, and the speed scale.

Times are measured on screen, from the moment a click has reached the X
server to the moment a lamp is seen to change, so every bound has slack for
a busy machine; the bounds are chosen so that the wrong behaviour (a step at
once, or a period that did or did not restart) falls well outside them.
"""

import os
import signal
import subprocess
import time

import frames
from harness import READOUT_AREA, DesktopCase, only, open_fd_numbers, scale, wait_for

# Frames a second that reach the lamps at a 50 ms period, one per step: at
# 1 ms the lamps must get more.
MOST_FRAMES_PER_SECOND_AT_50_MS = 20

# Fresh program, then clicks in order with the lamp lit after each. The
# step counter lives apart from the lamps: リセット and the lamp buttons
# neither restart nor advance the cycle.
STEP_SEQUENCES = [
    [("連続", "blue"), ("連続", "yellow"), ("連続", "red"), ("連続", "blue"), ("連続", "yellow")],
    [("連続", "blue"), ("連続", "yellow"), ("リセット", "none"), ("連続", "red")],
    [("赤", "red"), ("連続", "blue")],
    [("黄", "yellow"), ("連続", "blue"), ("赤", "red"), ("連続", "yellow"), ("青", "blue"),
     ("連続", "red")],
]

# Keys on the focused scroll bar (range 1..1000, line 1, page 100, starting
# at 1000 with the readout still "Label3") and the text the readout shows
# afterwards. Requests that leave the position where it is change nothing.
READOUT_KEYS = [
    (["End"], "Label3"),
    (["Right"], "Label3"),
    (["Next"], "Label3"),
    (["Home"], "1"),
    (["Left"], "1"),
    (["Prior"], "1"),
    (["Up"], "1"),
    (["Right"], "2"),
    (["Left"], "1"),
    (["Down"], "2"),
    (["Home"], "1"),
    (["Next"], "101"),
    (["Prior"], "1"),
    (["End"], "1000"),
    (["Next"], "1000"),
    (["Prior"] * 10, "1"),
    (["Next"] * 10, "1000"),
    (["Up"], "999"),
    (["Down"], "1000"),
    (["Left", "Right", "Left"], "999"),
    (["Home", "Next"], "101"),
]

# Stepping runs on; every road out still ends the program cleanly. (A
# signal is a road on X11 only.)
CLOSE_WHILE_RUNNING = [
    ("click on 閉じる(C)", lambda case, app: app.click_control("閉じる"), ("x11", "windows")),
    ("C", lambda case, app: app.keys("c"), ("x11", "windows")),
    ("_NET_CLOSE_WINDOW", lambda case, app: case.x.request_close(app.window),
     ("x11", "windows")),
    ("SIGTERM", lambda case, app: os.kill(app.pid, signal.SIGTERM), ("x11",)),
]


class Stepping(DesktopCase):

    # -- helpers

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

    def click_at(self, app, name):
        app.click_control(name)
        return time.monotonic()

    def handled_at(self, app, act, what):
        """Does act(), then returns the moment the readout was seen to
        change: when the program had handled it (the period it shows is
        written in the same handler that starts or restarts the timer).
        Under Wine on a busy machine a click can wait long in the queue, so
        schedules are timed from here, not from the click."""
        before = self.readout(app)
        act()
        self.assertTrue(wait_for(lambda: self.readout(app) != before, 3),
                        "the readout did not change after %s" % what)
        return time.monotonic()

    def readout_area(self):
        return READOUT_AREA.scaled(self.t)

    def readout(self, app):
        return app.grab(self.readout_area())

    def at(self, x, y):
        """A 96-dpi point of the layout, scaled as the window scales it."""
        return (scale(x, self.t), scale(y, self.t))

    def focus_scroll_bar(self, app):
        bar = app.control_rect("scroll bar")
        before = app.grab(bar)
        app.keys(*["Tab"] * 6)
        self.assertTrue(wait_for(lambda: app.grab(bar) != before, 2),
                        "the scroll bar did not show the focus after six Tabs")

    def set_period(self, app, keys, readout_changes=True):
        """Focuses the scroll bar and types `keys` on it; waits for the
        readout to settle."""
        self.focus_scroll_bar(app)
        before = self.readout(app)
        app.keys(*keys)
        if readout_changes:
            self.assertTrue(wait_for(lambda: self.readout(app) != before, 2),
                            "the readout did not change after %s" % keys)
        app.settle()

    def assertUnchangedFor(self, app, seconds, what):
        before = app.grab(app.lamp_area())
        after = app.changes_within(before, seconds, app.lamp_area())
        self.assertIsNone(after, "the lamps changed %s" % what)

    # -- the step button

    def test_continue_steps_blue_yellow_red(self):
        for sequence in STEP_SEQUENCES:
            with self.subTest(clicks=" ".join(b for b, _ in sequence)):
                app = self.launch()
                for number, (button, expected) in enumerate(sequence, 1):
                    app.click_control(button)
                    self.assertSignal(app, expected,
                                      what="after click %d (%s)" % (number, button))

    def test_continue_by_keyboard(self):
        # 連続 is four Shift+Tabs back from 青.
        app = self.launch()
        app.keys(*["S-Tab"] * 4)
        for expected in ("blue", "yellow", "red", "blue"):
            app.keys("space")
            self.assertSignal(app, expected)

    # -- automatic stepping

    def test_automatic_first_step_one_period_after_start(self):
        app = self.launch()
        label3 = self.readout(app)
        t0 = self.click_at(app, "自動：開始")
        changes = self.timeline(app, t0, lambda c: c[-1][1] == "yellow", 3.5)
        blue, yellow = self.first(changes, "blue"), self.first(changes, "yellow")
        self.assertIsNotNone(blue, "no step within 3.5 s of 自動：開始: %s" % changes)
        self.assertGreaterEqual(blue, 0.75, "first step too early (at once, not one second "
                                "after the press): %s" % changes)
        self.assertLessEqual(blue, 1.5, "first step late: %s" % changes)
        self.assertIsNotNone(yellow, "no second step: %s" % changes)
        self.assertAlmostEqual(yellow - blue, 1.0, delta=0.3, msg="period: %s" % changes)
        self.assertEqual([s for _, s in changes], ["none", "blue", "yellow"])
        self.assertNotEqual(self.readout(app), label3,
                            "自動：開始 left the readout at 'Label3' instead of showing 1000")

    def test_automatic_stepping_at_one_millisecond_is_seen_running(self):
        # At the fastest setting the lamps change faster than we can look;
        # every look finds one of the three lit, and 自動：終了 freezes them.
        app = self.launch()
        self.set_period(app, ["Home"])
        t0 = self.click_at(app, "自動：開始")
        changes = self.timeline(app, t0, lambda c: len(c) >= 15, 3.0)
        self.assertGreaterEqual(len(changes), 15, "too few changes at 1 ms: %s" % changes)
        self.assertEqual({s for _, s in changes[1:]}, {"blue", "yellow", "red"},
                         "a look found other than one lit lamp: %s" % changes)
        # Looks alone would pass at any period short enough to change the
        # lamps between looks; the frames that reach the lamps, counted by
        # the server, tell a millisecond from a slower period. A 200 ms
        # period gives 5 a second and 50 ms gives 20; both programs paint at
        # most once a frame.
        per_second, counted = frames.frames_per_second(app.window.id, app.lamp_area(), 1.0)
        self.assertGreater(per_second, MOST_FRAMES_PER_SECOND_AT_50_MS,
                           "%d frames reached the lamps in a second at 1 ms" % counted)
        app.click_control("自動：終了")
        app.settle()
        self.assertUnchangedFor(app, 0.5, "after 自動：終了 at 1 ms")

    def test_stop_keeps_the_last_lamp(self):
        app = self.launch()
        t0 = self.click_at(app, "自動：開始")
        changes = self.timeline(app, t0, lambda c: c[-1][1] == "blue", 2.5)
        self.assertEqual(changes[-1][1], "blue", "no first step: %s" % changes)
        app.click_control("自動：終了")
        self.assertUnchangedFor(app, 1.6, "after 自動：終了")
        self.assertEqual(app.signal(), "blue")

    def test_stop_then_start_goes_on_with_the_cycle(self):
        app = self.launch()
        self.set_period(app, ["Home"] + ["Next"] * 5)  # 501 ms
        t0 = self.click_at(app, "自動：開始")
        changes = self.timeline(app, t0, lambda c: c[-1][1] == "yellow", 2.5)
        app.click_control("自動：終了")
        self.assertEqual([s for _, s in changes], ["none", "blue", "yellow"])
        self.assertUnchangedFor(app, 0.8, "after 自動：終了")
        t1 = self.click_at(app, "自動：開始")
        changes = self.timeline(app, t1, lambda c: c[-1][1] != "yellow", 1.5)
        self.assertEqual(changes[-1][1], "red",
                         "after stop and start the cycle must go on with red: %s" % changes)
        self.assertGreaterEqual(changes[-1][0], 0.35, "stepped at once on restart: %s" % changes)

    def test_hand_step_while_running_keeps_the_schedule(self):
        app = self.launch()
        t0 = self.click_at(app, "自動：開始")
        changes = self.timeline(app, t0, lambda c: c[-1][1] == "blue", 2.5)
        self.assertEqual(changes[-1][1], "blue", "no first tick: %s" % changes)
        t_blue = t0 + changes[-1][0]
        self.assertUnchangedFor(app, 0.4, "between the ticks")
        app.click_control("連続")
        self.assertSignal(app, "yellow", timeout=0.4, what="after 連続 while running")
        changes = self.timeline(app, t_blue, lambda c: c[-1][1] == "red", 2.0)
        red = self.first(changes, "red")
        self.assertIsNotNone(red, "no tick after the hand step: %s" % changes)
        self.assertLessEqual(red, 1.3, "the hand step moved the tick schedule: red came %.2f s "
                             "after the blue tick: %s" % (red, changes))

    def test_lamp_button_while_running_leaves_count_and_timer(self):
        app = self.launch()
        t0 = self.click_at(app, "自動：開始")
        self.assertUnchangedFor(app, 0.3, "right after 自動：開始")
        app.click_control("赤")
        self.assertSignal(app, "red", timeout=0.4, what="right after 赤 while running")
        changes = self.timeline(app, t0, lambda c: c[-1][1] == "blue", 2.5)
        self.assertEqual([s for _, s in changes], ["red", "blue"],
                         "赤 stays until the first tick, which lights blue: %s" % changes)
        self.assertAlmostEqual(changes[-1][0], 1.0, delta=0.3,
                               msg="first tick after 赤 while running: %s" % changes)

    def test_start_again_while_running_does_not_shift_the_schedule(self):
        app = self.launch()
        t0 = self.handled_at(app, lambda: app.click_control("自動：開始"), "自動：開始")
        self.assertUnchangedFor(app, 0.5, "in the first half period")
        app.click_control("自動：開始")
        changes = self.timeline(app, t0, lambda c: c[-1][1] == "blue", 2.5)
        blue = self.first(changes, "blue")
        self.assertIsNotNone(blue, "no tick: %s" % changes)
        self.assertLessEqual(blue, 1.3, "the second 自動：開始 restarted the period: first "
                             "tick %.2f s after the first press" % blue)

    # Under Wine on a loaded machine the moment a track click is handled
    # could not be told from outside closely enough for the 900 ms bound
    # (seen 0.53 s and 1.15 s); the restart itself is X11-checked here.
    @only("x11")
    def test_page_left_while_running_restarts_the_period(self):
        app = self.launch()
        t0 = self.handled_at(app, lambda: app.click_control("自動：開始"), "自動：開始")
        self.assertUnchangedFor(app, 0.6, "before the scroll bar moved")
        # A click on the track left of the thumb (which stands at the right
        # end) pages left: 1000 -> 900.
        t_move = self.handled_at(app, lambda: app.click(*self.at(150, 180)), "a page left")
        changes = self.timeline(app, t0, lambda c: c[-1][1] == "blue", 3.0)
        blue = self.first(changes, "blue")
        self.assertIsNotNone(blue, "no tick after the period change: %s" % changes)
        since_move = t0 + blue - t_move
        self.assertGreaterEqual(blue, 1.25, "ticked on the old schedule, %.2f s after start "
                                "(the move should restart the period)" % blue)
        self.assertAlmostEqual(since_move, 0.9, delta=0.25,
                               msg="the next tick should come 900 ms after the move")

    def test_closing_while_running_ends_with_status_zero(self):
        for road, take, platforms in CLOSE_WHILE_RUNNING:
            if self.platform not in platforms:
                continue
            with self.subTest(road=road):
                app = self.launch()
                self.set_period(app, ["Home", "Next"])  # 101 ms
                t0 = self.click_at(app, "自動：開始")
                changes = self.timeline(app, t0, lambda c: len(c) >= 3, 2.0)
                self.assertGreaterEqual(len(changes), 3, "not stepping: %s" % changes)
                take(self, app)
                self.assertExitsCleanly(app, timeout=10,
                                        what="after %s while stepping, the program" % road)

    # -- the speed scale

    def test_scroll_bar_keys_and_the_readout(self):
        app = self.launch()
        self.focus_scroll_bar(app)
        shown = {"Label3": self.readout(app)}
        name, crop = "Label3", shown["Label3"]
        for number, (keys, expected) in enumerate(READOUT_KEYS, 1):
            what = "after %s (step %d), expecting %r" % (" ".join(keys), number, expected)
            app.keys(*keys)
            if expected == name:
                changed = app.changes_within(crop, 0.3, self.readout_area())
                self.assertIsNone(changed, "the readout changed %s" % what)
                continue
            if expected in shown:
                wait_for(lambda: self.readout(app) == shown[expected], 2)
            else:
                wait_for(lambda: self.readout(app) != crop, 2)
                app.settle()
            now = self.readout(app)
            if expected in shown:
                self.assertTrue(now == shown[expected], "readout differs from when it "
                                "last showed %r, %s" % (expected, what))
            else:
                others = [n for n, c in shown.items() if c == now]
                self.assertEqual(others, [], "readout looks like %s %s" % (others, what))
                shown[expected] = now
            name, crop = expected, now
        # The label keeps its left edge and fits its width to the text.
        extents = {}
        area = self.readout_area()
        for text, image in shown.items():
            xs = [x + area.left for x, _ in image.ink()]
            self.assertTrue(xs, "no readout text for %r" % text)
            self.assertIn(min(xs), range(scale(256, self.t), scale(261, self.t)),
                          "left edge of the readout %r" % text)
            extents[text] = max(xs) - min(xs)
        self.assertLess(extents["1"], extents["101"], "width of '1' vs '101': %s" % extents)
        self.assertLess(extents["101"], extents["1000"], "'101' vs '1000': %s" % extents)
        self.assertLess(extents["1000"], extents["Label3"], "'1000' vs 'Label3': %s" % extents)

    def test_scroll_bar_mouse_matches_the_keys(self):
        app = self.launch()
        label3 = self.readout(app)
        left_arrow, right_arrow, track = self.at(36, 180), self.at(380, 180), self.at(150, 180)
        by_mouse = {}
        for point, name in [(left_arrow, "999"), (right_arrow, "1000"), (track, "900")]:
            before = self.readout(app)
            app.click(*point)
            self.assertTrue(wait_for(lambda: self.readout(app) != before, 2),
                            "the readout did not change after a click at %s" % (point,))
            app.settle()
            by_mouse[name] = self.readout(app)
        self.assertNotEqual(by_mouse["1000"], label3)
        by_keys = {}
        app.click(*left_arrow)  # gives the scroll bar the focus the way a user would
        for keys, name in [(["End"], "1000"), (["Left"], "999"), (["End", "Prior"], "900")]:
            before = self.readout(app)
            app.keys(*keys)
            wait_for(lambda: self.readout(app) != before, 2)
            app.settle()
            by_keys[name] = self.readout(app)
        for name in by_mouse:
            with self.subTest(position=name):
                self.assertTrue(by_mouse[name] == by_keys[name],
                                "the readout for %s by mouse and by keys differ" % name)

    def test_dragging_the_thumb_updates_the_readout_as_it_goes(self):
        app = self.launch()
        thumb = self.at(359, 180)  # the thumb stands at the right end, by the right arrow
        ox, oy = app.origin()
        self.x.move(ox + thumb[0], oy + thumb[1])
        self.x.press()
        seen = [self.readout(app)]
        try:
            for x in range(thumb[0] - scale(20, self.t), scale(120, self.t), -scale(40, self.t)):
                self.x.move(ox + x, oy + thumb[1])
                before = seen[-1]
                wait_for(lambda: self.readout(app) != before, 1)
                seen.append(self.readout(app))
        finally:
            self.x.release()
        distinct = len(set(seen))
        self.assertGreaterEqual(distinct, 5, "the readout followed the thumb through only %d "
                                "texts while it was dragged" % distinct)
        after = app.settle()
        area = self.readout_area()
        self.assertTrue(after.crop(area.left, area.top, area.width, area.height) == seen[-1],
                        "letting the thumb go moved it again")

    def test_stepping_goes_on_while_minimised(self):
        # At the 1 s period the window stays minimised past the second tick.
        # A timer that kept running shows, at any later moment, the lamp of
        # as many ticks as whole seconds have passed; one that paused is at
        # least one tick behind it from then on, even if it delivered the
        # ticks it missed as one coalesced tick on restore (a different
        # lamp). The lamps are read well inside a second, away from a tick.
        app = self.launch()
        # The press has been handled once the readout shows the period
        # (Wine would otherwise handle the minimise request before the
        # queued click, which no hand is quick enough to do).
        t0 = self.handled_at(app, lambda: app.click_control("自動：開始"), "自動：開始")
        self.x.iconify(app.window)
        self.assertTrue(wait_for(lambda: not self.x.viewable(app.window), 2),
                        "the window did not minimise")
        stayed = wait_for(lambda: time.monotonic() - t0 > 2.2 or self.x.viewable(app.window),
                          4)
        self.assertFalse(self.x.viewable(app.window), "the window came back by itself")
        self.assertTrue(stayed)
        app.restore()
        self.assertTrue(wait_for(lambda: self.x.viewable(app.window), 5),
                        "the window did not come back")
        app.settle()

        def away_from_a_tick():
            seconds = time.monotonic() - t0
            return 0.45 <= seconds % 1 <= 0.85 and (seconds, app.signal())
        reading = wait_for(away_from_a_tick, 3, interval=0.01)
        self.assertTrue(reading, "no reading of the lamps after the restore")
        seconds, state = reading
        ticks = int(seconds)
        expected = "none" if ticks == 0 else ("red", "blue", "yellow")[ticks % 3]
        self.assertEqual(state, expected, "%.2f s after 自動：開始 (ticks due every second, two "
                         "of them while the window was minimised)" % seconds)

    # -- a refused timer

    @only("x11")  # Windows: test_wine_error_box, on the test build's refusal switch
    def test_refused_timer_is_reported_and_the_window_goes_on(self):
        app = self.launch()
        readout = self.readout(app)
        open_fds = open_fd_numbers(app.pid)
        lowest_free = next(n for n in range(len(open_fds) + 1) if n not in open_fds)
        # With the limit at the lowest free descriptor number, the program
        # can open no file at all, and the timer it asks for is refused.
        subprocess.run(["prlimit", "--pid", str(app.pid),
                        "--nofile=%d:%d" % (lowest_free, lowest_free)], check=True)
        app.click_control("自動：開始")
        box = wait_for(lambda: app.proc.poll() is not None or next(
            (w for w in app.windows() if w.id != app.window.id), None), 5)
        self.assertIsNone(app.proc.poll(), "the program ended (status %s) instead of reporting "
                          "the refused timer; its output:\n%s" % (app.proc.poll(), app.output()))
        self.assertIsNotNone(box, "no error box after a refused timer; windows: %s"
                             % [self.x.title(w) for w in app.windows()])
        self.assertEqual(self.x.title(box), "shingo", "the error box's title")
        self.assertTrue(wait_for(lambda: self.x.viewable(box), 3), "the error box is not shown")
        wait_for(lambda: self.x.active_window() == box.id, 3)
        self.assertEqual(self.x.active_window(), box.id, "the error box did not take the focus")
        bx, by, bw, bh = self.x.root_rect(box)
        self.assertTrue(wait_for(lambda: len(self.x.grab(bx, by, bw, bh).ink()) > 30, 3),
                        "the error box shows no text")
        # What the handler wrote before the refusal stays: the readout now
        # shows the period, and no step comes.
        self.assertNotEqual(self.readout(app), readout, "readout after the refused start")
        app.keys("Return")
        self.assertTrue(wait_for(lambda: not self.x.exists(box) or not self.x.viewable(box), 3),
                        "Enter did not close the error box")
        wait_for(lambda: self.x.active_window() == app.window.id, 3)
        self.assertEqual(app.signal(), "none", "a step came although the timer was refused")
        app.click_control("赤")
        self.assertSignal(app, "red", what="after the error box was closed")
        app.click_control("閉じる")
        self.assertExitsCleanly(app)
