"""Automatic stepping at 1 ms really steps about every millisecond, in the
program itself, on X11 and under Wine.

Looks at the screen cannot show this (a look takes longer than a step), so
the steps are counted where each one leaves a mark. Both programs paint at
most once a frame, so their repaints do not count their steps. On X11 each
step is one tick of the timer, and each tick one read of the timer's
descriptor, which the kernel counts among the process's read calls
(/proc/PID/io; the X connection is read with recvmsg, which it does not
count). Under Wine the test build's tick count (SHINGO_COUNT_TICKS) counts
the ticks that its timer delivers. A timer that fell back to a 10 ms or 15.6 ms
tick fails here, however right every picture looks.
"""

import os
import tempfile
import time

import step_rate
from harness import DesktopCase, wait_for

# The same floor as the step counter's: over what a 10 ms tick can give,
# under what a loaded two-core machine gives (step_rate.py says why).
LEAST_STEPS_PER_SECOND = step_rate.LEAST_STEPS_PER_SECOND
# How long the steps are counted.
SECONDS = 2.0


def read_calls(pid):
    """How many read calls the process has made (syscr in /proc/PID/io)."""
    with open("/proc/%d/io" % pid, encoding="ascii") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("syscr:"))


class StepRate(DesktopCase):

    def start_at_one_millisecond(self, app):
        bar = app.control_rect("scroll bar")
        before = app.grab(bar)
        app.keys(*["Tab"] * 6)
        self.assertTrue(wait_for(lambda: app.grab(bar) != before, 3), "no focus on the scroll bar")
        app.keys("Home")
        app.settle()
        app.click_control("自動：開始")
        return time.monotonic()

    def steps_on_x11(self):
        app = self.launch()
        self.start_at_one_millisecond(app)
        first, started = read_calls(app.pid), time.monotonic()
        time.sleep(SECONDS)
        counted, elapsed = read_calls(app.pid) - first, time.monotonic() - started
        app.click_control("閉じる")
        self.assertExitsCleanly(app)
        return counted / elapsed, counted

    def steps_under_wine(self):
        import windesk
        program = windesk.context().hooks_program
        self.assertTrue(program, "give run.py the test build (--hooks-program)")
        fd, count_file = tempfile.mkstemp(prefix="shingo-ticks-", suffix=".txt")
        os.close(fd)
        os.unlink(count_file)
        self.addCleanup(lambda: os.path.exists(count_file) and os.unlink(count_file))
        app = self.launch(program=program,
                          extra_env={"SHINGO_COUNT_TICKS": "Z:" + count_file.replace("/", "\\")})
        # Timed from the start to the stop, as the user gives them.
        started = self.start_at_one_millisecond(app)
        time.sleep(SECONDS)
        app.click_control("自動：終了")
        elapsed = time.monotonic() - started
        self.assertTrue(wait_for(lambda: os.path.exists(count_file) and os.path.getsize(count_file) > 0, 5),
                        "the test build wrote no tick count when its timer stopped")
        with open(count_file, encoding="ascii") as f:
            counts = [int(line) for line in f if line.strip()]
        app.click_control("閉じる")
        self.assertExitsCleanly(app, timeout=10)
        self.assertEqual(len(counts), 1, "one timer ran, but counts came for %d: %s" % (len(counts), counts))
        return counts[0] / elapsed, counts[0]

    def test_one_ms_period_gives_hundreds_of_steps_a_second(self):
        if self.platform == "windows":
            per_second, counted = self.steps_under_wine()
        else:
            per_second, counted = self.steps_on_x11()
        self.assertGreaterEqual(per_second, LEAST_STEPS_PER_SECOND,
                                "%.0f steps/s (%d counted) at a 1 ms period on %s"
                                % (per_second, counted, self.platform))

    def test_the_forms_timer_path_alone_gives_hundreds_of_steps_a_second(self):
        # The same path without the program around it: the form on the real
        # backend in bench/TimerPrecision, each step timed as it is
        # delivered (step_rate.py), so that a slow rate above can be told
        # from a slow timer.
        argv, env = self.driver.step_counter()
        per_second, steps = step_rate.count(argv, env, timeout=180)
        self.assertEqual(steps, step_rate.STEPS)
        self.assertGreaterEqual(per_second, step_rate.LEAST_STEPS_PER_SECOND,
                                "%.0f steps/s at a 1 ms period on %s" % (per_second, self.platform))
