"""The suite notices a window manager that has stopped managing windows,
says so, and gives the next case one that works (harness.py's check before
each case)."""

import os
import signal
import unittest

import harness
from harness import DesktopCase, only


@only("x11")
class WindowManagerHealth(DesktopCase):

    def test_a_wedged_window_manager_is_replaced_before_the_next_case(self):
        wm = getattr(harness._desktop, "window_manager", None)
        self.assertIsNotNone(wm, "run through run.py, which hands the harness its desktop")
        wedged = wm.pid
        # A stopped openbox still owns the root window's redirect, so a new
        # window is never mapped: what a wedged one does to every later case.
        os.kill(wedged, signal.SIGSTOP)
        try:
            self.assertIsNotNone(harness.window_manager_fault(self.x, timeout=2),
                                 "a stopped openbox seemed to map a new window")
            notes = len(harness.wm_notes)
            outcome = unittest.TestResult()
            next_case = NextCase("check_gets_a_managed_window")
            next_case.run(outcome)
        finally:
            if wm.pid == wedged:
                os.kill(wedged, signal.SIGCONT)
        self.assertEqual(outcome.errors + outcome.failures, [],
                         "the case after the wedged window manager")
        self.assertEqual(outcome.testsRun, 1)
        self.assertNotEqual(wm.pid, wedged, "the wedged openbox is still the one in use")
        said = harness.wm_notes[notes:]
        self.assertEqual(len(said), 1, said)
        self.assertIn("openbox (pid %d, still running) no longer manages windows" % wedged, said[0])
        self.assertIn("started a new one (pid %d)" % wm.pid, said[0])
        with self.assertRaises(ProcessLookupError, msg="the wedged openbox was left behind"):
            os.kill(wedged, 0)


class NextCase(DesktopCase):
    """The case that comes next, as the runner would run it: the program's
    main window must be managed (mapped and active, the window manager's
    frame around it) and work. Its method is no test_ one, so that the
    loader never runs it on its own."""

    def check_gets_a_managed_window(self):
        app = self.launch()
        self.assertNotEqual(self.x.frame_of(app.window).id, app.window.id,
                            "the window manager put no frame around the main window")
        app.click_control("赤")
        self.assertSignal(app, "red", what="after 赤")
