"""The X server as the program meets it at its edges: none to connect to,
one that goes away while the program runs, and a loop that could not run
for a while (the process stopped) while its timer went on."""

import os
import signal
import tempfile
import time

import private_desktop
from harness import DesktopCase, only, wait_for

LOST_LINE = "shingo: lost the connection to the X server\n"


def unused_display():
    """A display name that no server answers: one past the highest socket
    in /tmp/.X11-unix."""
    numbers = [int(name[1:]) for name in os.listdir("/tmp/.X11-unix")
               if name.startswith("X") and name[1:].isdigit()] if os.path.isdir(
                   "/tmp/.X11-unix") else []
    return ":%d" % (max(numbers, default=0) + 100)


@only("x11")
class DisplayLoss(DesktopCase):

    def test_no_display_gives_a_clear_message(self):
        env = dict(os.environ, NO_AT_BRIDGE="1")
        env.pop("DISPLAY")
        cases = [("DISPLAY unset", env, "(DISPLAY is not set)"),
                 ("no server at the display", dict(env, DISPLAY=unused_display()),
                  unused_display())]
        for what, environment, shown in cases:
            with self.subTest(case=what):
                app = self.launch(ready=False, env=environment)
                status = app.wait_exit(10)
                out = app.output()
                self.assertIsNotNone(status, "the program neither started nor ended")
                self.assertGreater(status, 0, "%s: status %s, output:\n%s" % (what, status, out))
                self.assertIn("cannot open the X display %s: is an X server running and "
                              "DISPLAY set?" % shown, out)

    def test_a_lost_x_server_ends_the_program_with_one_line_and_status_zero(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        server = private_desktop.XServer(work.name, "800x600x24").start()
        self.addCleanup(server.close)
        stderr = tempfile.TemporaryFile()
        self.addCleanup(stderr.close)
        app = self.launch(ready=False, env=dict(os.environ, DISPLAY=server.name,
                                                NO_AT_BRIDGE="1"),
                          stdout=tempfile.TemporaryFile(), stderr=stderr)
        # The window is up once the program has drawn: its connection is
        # then in full use, not still opening.
        from Xlib import display as xdisplay
        watcher = xdisplay.Display(server.name)
        try:
            mapped = wait_for(lambda: app.proc.poll() is None and any(
                child.get_attributes().map_state for child in
                watcher.screen().root.query_tree().children), 10)
        finally:
            watcher.close()
        self.assertTrue(mapped, "the program showed no window on its own server (status %s)"
                        % app.proc.poll())
        time.sleep(0.3)
        server.kill()
        status = app.wait_exit(10)
        stderr.seek(0)
        said = stderr.read().decode("utf-8", "replace")
        self.assertEqual(status, 0, "after the X server went away; stderr:\n" + said)
        self.assertEqual(said, LOST_LINE, "what the program wrote to stderr")

    def test_a_stalled_loop_gets_one_coalesced_tick_not_a_burst(self):
        # At the 1 s period, the process is stopped right after the first
        # tick and let go again just after the third was due. The ticks
        # due at 2 s and 3 s must come as one (yellow), not as two (red),
        # and the next one in its own time (red at 4 s).
        app = self.launch()
        app.click_control("自動：開始")
        self.assertSignal(app, "blue", timeout=2.5, what="after the first tick")
        t_blue = time.monotonic()
        os.kill(app.pid, signal.SIGSTOP)
        try:
            time.sleep(2.2)
        finally:
            os.kill(app.pid, signal.SIGCONT)
        changes = []
        last = "blue"
        while time.monotonic() < t_blue + 2.8:
            state = app.signal()
            if state != last:
                changes.append(("%.2f s" % (time.monotonic() - t_blue), state))
                last = state
            time.sleep(0.01)
        self.assertEqual([s for _, s in changes], ["yellow"],
                         "lamps after the loop was let go (seconds after the first tick): %s"
                         % changes)
        self.assertSignal(app, "red", timeout=1.5, what="one period after the coalesced tick")
