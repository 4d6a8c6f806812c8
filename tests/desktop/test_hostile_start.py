"""The program started the way a careless or hostile parent starts it: with
hundreds of descriptors already open, with its standard streams closed, with
signals arriving at once, under odd names. It either works or ends with a
clear message; it never aborts or hangs."""

import os
import random
import resource
import signal
import socket

from harness import DesktopCase, wait_for


def inheriting(first, last):
    """Popen arguments that start the program with descriptors first..last
    open on /dev/null, as a parent that leaks them would. They are opened in
    the child between fork and exec, so the test's own descriptors stay."""
    def open_them():
        null = os.open(os.devnull, os.O_RDONLY)
        for n in range(first, last + 1):
            if n != null:
                os.dup2(null, n, inheritable=True)
        if first <= null <= last:
            os.set_inheritable(null, True)
        else:
            os.close(null)
    return dict(preexec_fn=open_them, close_fds=False)


def error_box(case, app, timeout=5):
    """The program's second window (its error box), or None; fails the test
    if the program ended instead."""
    box = wait_for(lambda: app.proc.poll() is not None or next(
        (w for w in app.windows() if w.id != app.window.id), None), timeout)
    case.assertIsNone(app.proc.poll(), "the program ended (status %s) instead of going on; "
                      "its output:\n%s" % (app.proc.poll(), app.output()))
    return box if box is not True else None


class InheritedDescriptors(DesktopCase):
    """FLTK 1.3 waits in select(), which cannot watch descriptors from 1024
    up; the program must keep everything it watches below that."""

    def test_works_with_descriptors_3_to_1022_inherited(self):
        app = self.launch(**inheriting(3, 1022))
        app.click_control("赤")
        self.assertSignal(app, "red", what="with 1020 inherited descriptors")
        # Timers need descriptors of their own; with none left low enough
        # the timer is refused like any timer the system will not give:
        # reported, and the window goes on. Where one is free, it steps.
        app.click_control("自動：開始")
        box = error_box(self, app, timeout=1.5)
        if box is not None:
            self.assertEqual(self.x.title(box), "shingo")
            wait_for(lambda: self.x.active_window() == box.id, 3)
            app.keys("Return")
            self.assertTrue(wait_for(lambda: not self.x.exists(box) or not self.x.viewable(box),
                                     3), "Enter did not close the error box")
        else:
            self.assertSignal(app, "blue", what="one period after 自動：開始")
        os.kill(app.pid, signal.SIGTERM)
        self.assertExitsCleanly(app, what="after SIGTERM, the program")

    def test_ends_with_a_clear_message_when_no_low_descriptor_is_free(self):
        app = self.launch(ready=False, **inheriting(3, 1023))
        status = app.wait_exit(5)
        self.assertIsNotNone(status, "the program neither started nor ended")
        self.assertNotIn(status, (-signal.SIGABRT, 134), "the program aborted:\n" + app.output())
        self.assertIn("descriptor", app.output(), "the message names no cause")
        self.assertNotIn("FD_SETSIZE on fd_set", app.output())


class StartUpFailures(DesktopCase):

    def test_each_names_its_real_cause(self):
        # With few descriptors allowed, start-up fails at the signal pipe or
        # when fontconfig cannot read its configuration; neither is a
        # missing Japanese font or a missing X server.
        for limit in (4, 5, 6):
            with self.subTest(limit=limit):
                def lower():
                    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
                app = self.launch(ready=False, preexec_fn=lower)
                status = app.wait_exit(5)
                out = app.output()
                self.assertIsNotNone(status, "with %d descriptors the program neither started "
                                     "nor ended" % limit)
                self.assertGreaterEqual(status, 0, "killed by a signal:\n" + out)
                self.assertIn("no file descriptor is free (the limit of open files is %d)"
                              % limit, out)
                self.assertNotIn("Japanese font", out)
                self.assertNotIn("X server running", out)


class EarlySignals(DesktopCase):
    """The handlers are in place before the display is opened: a request to
    end that comes while the program waits for its X server (here one that
    accepts the connection and never answers) ends it with status 0."""

    def silent_server(self):
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        for _ in range(50):
            number = random.randint(2000, 30000)
            path = "/tmp/.X11-unix/X%d" % number
            if not os.path.exists(path):
                break
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(1)
        self.addCleanup(os.unlink, path)
        self.addCleanup(listener.close)
        return listener, ":%d" % number

    def test_a_signal_while_the_display_opens_ends_cleanly(self):
        for name in ("SIGTERM", "SIGINT", "SIGHUP"):
            with self.subTest(signal=name):
                listener, display_name = self.silent_server()
                app = self.launch(ready=False, env=dict(os.environ, DISPLAY=display_name))
                listener.settimeout(10)
                connection, _ = listener.accept()  # it is inside XOpenDisplay now
                self.addCleanup(connection.close)
                os.kill(app.pid, getattr(signal, name))
                self.assertExitsCleanly(app, what="after %s while connecting, the program" % name)
