"""On a Wayland desktop whose compositor itself runs on an X server (GNOME's
mutter nested, as the suite runs it), the program talks to the compositor
only: no DISPLAY reaches it and it never connects to that X server, so
nothing it shows could have come from X."""

from Xlib.ext import res

from harness import DesktopCase, requires


def environment_of(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        return dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)


@requires("X server beside the compositor")
class WaylandAlone(DesktopCase):

    def x_client_pids(self):
        """The process of each client of the X server (X-Resource's
        client ids)."""
        reply = self.x.display.res_query_client_ids([{"client": 0, "mask": res.LocalClientPIDMask}])
        return {value for entry in reply.ids for value in entry.value}

    def test_the_program_draws_on_the_compositor_without_an_x_connection(self):
        app = self.launch()
        app.click_control("赤")
        self.assertSignal(app, "red")
        environment = environment_of(app.pid)
        self.assertNotIn(b"DISPLAY", environment, "the program was given a DISPLAY")
        self.assertIn(b"WAYLAND_DISPLAY", environment)
        clients = self.x_client_pids()
        # The check sees the clients there are: mutter's and the suite's own.
        self.assertIn(self.x.compositor.proc.pid, clients, "X-Resource does not list mutter")
        self.assertNotIn(app.pid, clients, "the program is a client of the X server")
        app.click_control("閉じる")
        self.assertExitsCleanly(app)
