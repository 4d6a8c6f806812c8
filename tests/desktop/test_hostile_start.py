"""The program started the way a careless or hostile parent starts it: with
hundreds of descriptors already open, with its standard streams closed, with
signals arriving at once, under odd names. It either works or ends with a
clear message; it never aborts or hangs."""

import os
import random
import resource
import signal
import socket
import subprocess

from harness import only, DesktopCase, wait_for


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


@only("x11")
class InheritedDescriptors(DesktopCase):
    """A parent that leaks hundreds of descriptors: the program waits in
    poll(), which watches a descriptor of any number, so it works on the
    ones left above (select() could watch none from 1024 up)."""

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

    def test_works_with_every_descriptor_below_1024_taken(self):
        # Room above 1024, whatever limit the test itself runs with.
        options = inheriting(3, 1023)
        open_them = options["preexec_fn"]

        def raise_limit_then_open():
            _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
            wanted = 4096 if hard == resource.RLIM_INFINITY else min(4096, hard)
            resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
            open_them()
        options["preexec_fn"] = raise_limit_then_open
        app = self.launch(**options)
        app.click_control("赤")
        self.assertSignal(app, "red", what="with every descriptor below 1024 taken")
        app.click_control("自動：開始")
        self.assertSignal(app, "blue", what="one period after 自動：開始")
        os.kill(app.pid, signal.SIGTERM)
        self.assertExitsCleanly(app, what="after SIGTERM, the program")


@only("x11")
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


@only("x11")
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
                app = self.launch(ready=False, env=dict(os.environ, DISPLAY=display_name,
                                                         NO_AT_BRIDGE="1"))
                listener.settimeout(10)
                connection, _ = listener.accept()  # it is inside XOpenDisplay now
                self.addCleanup(connection.close)
                os.kill(app.pid, getattr(signal, name))
                self.assertExitsCleanly(app, what="after %s while connecting, the program" % name)


@only("x11")
class ClosedStandardStreams(DesktopCase):
    """Started with descriptors 0, 1 or 2 closed, the program opens them on
    /dev/null before anything else, so nothing of its own lands there."""

    def test_works_with_standard_descriptors_closed(self):
        for closed in ((2,), (1,), (0,), (0, 1, 2)):
            with self.subTest(closed=closed):
                def close_them():
                    for fd in closed:
                        os.close(fd)
                app = self.launch(preexec_fn=close_them)
                # Nothing of the program's own (its X connection, its signal
                # pipe) took the number, where a warning on standard error
                # would be written into it.
                for fd in closed:
                    self.assertEqual(os.readlink("/proc/%d/fd/%d" % (app.pid, fd)), "/dev/null",
                                     "descriptor %d" % fd)
                app.click_control("赤")
                self.assertSignal(app, "red", what="with descriptors %s closed" % (closed,))
                os.kill(app.pid, signal.SIGTERM)
                self.assertExitsCleanly(app, what="after SIGTERM, the program")


def refuse_timers(app):
    """Limits the running program to the descriptors it has, so the next
    timer it asks for is refused and reported in an error box."""
    open_fds = {int(n) for n in os.listdir("/proc/%d/fd" % app.pid)}
    lowest_free = next(n for n in range(len(open_fds) + 1) if n not in open_fds)
    subprocess.run(["prlimit", "--pid", str(app.pid),
                    "--nofile=%d:%d" % (lowest_free, lowest_free)], check=True)


@only("x11")
class TitleSource(DesktopCase):
    """The application title (WM_CLASS, the error box's caption) comes from
    the program file's name, as valid UTF-8 whatever argv[0] holds."""

    CASES = [
        # argv[0], the title
        (b"", "shingo"),                        # says nothing: the executable's name
        (b"/usr/bin/", "shingo"),               # a folder: likewise
        (b"\xff\xfeShingo.bin", "\ufffd\ufffdshingo"),  # not UTF-8: made valid
        (b"/opt/\xe4\xbf\xa1\xe5\x8f\xb7.x", "\u4fe1\u53f7"),  # UTF-8 kept
    ]

    def test_title_is_the_program_files_name_in_valid_utf8(self):
        for argv0, title in self.CASES:
            with self.subTest(argv0=argv0):
                app = self.launch(argv0=argv0)
                wm_class = self.x.prop(app.window, "WM_CLASS")
                self.assertIsNotNone(wm_class)
                name, cls = wm_class.split(b"\0")[:2]
                self.assertEqual(name.decode("utf-8"), title, "WM_CLASS res_name")
                # FLTK capitalises the class's first letter.
                self.assertEqual(cls.decode("utf-8").lower(), title.lower(), "WM_CLASS res_class")
                refuse_timers(app)
                app.click_control("自動：開始")
                box = error_box(self, app)
                self.assertIsNotNone(box, "no error box")
                raw = self.x.prop(box, "_NET_WM_NAME")
                self.assertIsNotNone(raw, "the error box has no _NET_WM_NAME")
                try:
                    shown = raw.decode("utf-8")
                except UnicodeDecodeError:
                    self.fail("the error box's _NET_WM_NAME is not UTF-8: %r" % raw)
                self.assertEqual(shown, title, "the error box's caption")
                os.kill(app.pid, signal.SIGTERM)
                self.assertExitsCleanly(app)
