"""The suite notices a window manager that has stopped managing windows,
says so, and gives the next case one that works (harness.py's check before
each case)."""

import os
import select
import shutil
import signal
import tempfile
import threading
import unittest

from Xlib import X, Xatom
from Xlib import display as xdisplay

import harness
import private_desktop
from harness import DesktopCase, only, requires


@only("x11")
@requires("replaceable window manager")
class WindowManagerHealth(DesktopCase):

    def test_a_wedged_window_manager_is_replaced_before_the_next_case(self):
        wm = getattr(harness._desktop, "window_manager", None)
        self.assertIsNotNone(wm, "run through run.py, which hands the harness its desktop")
        wedged = wm.pid
        # A stopped window manager still owns the root window's redirect, so
        # a new window is never mapped: what a wedged one does to every later
        # case.
        os.kill(wedged, signal.SIGSTOP)
        try:
            self.assertIsNotNone(harness.window_manager_fault(self.x, timeout=2),
                                 "a stopped %s seemed to map a new window" % wm.name)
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
        self.assertNotEqual(wm.pid, wedged, "the wedged %s is still the one in use" % wm.name)
        said = harness.wm_notes[notes:]
        self.assertEqual(len(said), 1, said)
        self.assertIn("%s (pid %d, still running) no longer manages windows" % (wm.name, wedged),
                      said[0])
        self.assertIn("started a new one (pid %d)" % wm.pid, said[0])
        with self.assertRaises(ProcessLookupError, msg="the wedged %s was left behind" % wm.name):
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


class ListsButNeverMaps(threading.Thread):
    """A window manager as openbox was once seen to be: it takes every new
    window (SubstructureRedirect on the root), lists it in
    _NET_CLIENT_LIST, and never maps or frames it. With `frames`, a working
    one instead: the window goes into a frame of its own and both are
    mapped."""

    def __init__(self, display_name, frames=False):
        super().__init__(daemon=True)
        self.display = xdisplay.Display(display_name)
        self.root = self.display.screen().root
        self.frames = frames
        self.listed = []
        self.done = threading.Event()
        self.root.change_attributes(event_mask=X.SubstructureRedirectMask)
        self.display.sync()

    def run(self):
        while not self.done.is_set():
            if self.display.pending_events() == 0:
                select.select([self.display.fileno()], [], [], 0.05)
                continue
            event = self.display.next_event()
            if event.type != X.MapRequest:
                continue
            self.listed.append(event.window.id)
            self.root.change_property(self.display.intern_atom("_NET_CLIENT_LIST"), Xatom.WINDOW, 32,
                                      self.listed)
            if self.frames:
                screen = self.display.screen()
                frame = self.root.create_window(0, 0, 40, 40, 0, screen.root_depth, X.InputOutput,
                                                X.CopyFromParent)
                event.window.reparent(frame, 0, 0)
                event.window.map()
                frame.map()
            self.display.sync()

    def stop(self):
        self.done.set()
        self.join(5)
        self.display.close()


@only("x11")
@requires("replaceable window manager")
class WindowManagerProbe(unittest.TestCase):
    """What the probe says of a window manager, on an X server of its own
    (the suite's openbox is left alone). Only where the suite probes and
    replaces its window manager: under sway's Xwayland it does neither, and
    python-xlib fails to open a second server (Xvfb) in a process already
    connected to one whose extensions are numbered otherwise."""

    def probe_under(self, frames):
        work = tempfile.mkdtemp(prefix="shingo-wm-probe-")
        self.addCleanup(shutil.rmtree, work, True)
        server = private_desktop.XServer(work).start()
        self.addCleanup(server.close)
        wm = ListsButNeverMaps(server.name, frames=frames)
        wm.start()
        self.addCleanup(wm.stop)
        saved = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = server.name
        try:
            x = harness.XSession()
        finally:
            os.environ["DISPLAY"] = saved
        self.addCleanup(x.display.close)
        return harness.window_manager_fault(x, timeout=2), wm

    def test_a_window_listed_but_never_mapped_is_a_fault(self):
        fault, wm = self.probe_under(frames=False)
        self.assertEqual(len(wm.listed), 1, "the probe window never reached the window manager")
        self.assertIsNotNone(fault, "a window manager that lists new windows and never maps them "
                             "was taken for a working one")
        self.assertIn("listed in _NET_CLIENT_LIST but never framed and mapped", fault)

    def test_a_window_framed_and_mapped_is_no_fault(self):
        fault, _ = self.probe_under(frames=True)
        self.assertIsNone(fault)
