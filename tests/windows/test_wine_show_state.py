"""The show state that Windows hands a new program: maximised through
`start /max`, minimised without activation (7) through the launcher, which
also passes the program's exit status back."""

from harness import LAMPS, wait_for
from windesk import WineCase, client_size, input_focus_in

SW_SHOWNORMAL = 1
SW_SHOWMINNOACTIVE = 7
ICONIC = 3


class ShowState(WineCase):

    def test_started_maximised(self):
        app = self.launch(how="start-max")
        states = self.x.net_wm_state(app.window)
        self.assertTrue({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                        <= states, "window states: %s" % sorted(states))
        width, height = app.client_size()
        expected = client_size(self.t)
        self.assertGreater(width, expected[0], "not maximised")
        self.assertGreater(height, expected[1], "not maximised")
        self.assertEqual(app.signal(), "none", "lamps in the maximised first view")
        app.keys("c")
        self.assertExitsCleanly(app, timeout=10, what="the maximised program, after C,")

    def test_started_normally_through_the_launcher(self):
        app = self.launch(how=SW_SHOWNORMAL)
        self.assertEqual(app.client_size(), client_size(self.t))
        self.assertFalse({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_HIDDEN"}
                         & self.x.net_wm_state(app.window))
        app.keys("A-c")
        self.assertExitsCleanly(app, timeout=10, what="through the launcher, the program")

    def test_started_minimised_without_activation(self):
        app = self.launch(ready=False, how=SW_SHOWMINNOACTIVE)
        # Only the taskbar button: the application's window, minimised.
        button = app.taskbar_button(timeout=20)
        self.assertTrue(wait_for(lambda: self.x.wm_state(button) == ICONIC, 5),
                        "the taskbar button's window is in WM_STATE %s, not Iconic"
                        % self.x.wm_state(button))
        shown = [self.x.title(w) for w in app.windows() if self.x.viewable(w)]
        self.assertEqual(shown, [], "windows on screen although started minimised")
        self.assertFalse(any(input_focus_in(self.x, w) for w in app.windows()),
                         "a window of the program took the keyboard focus")
        # Without the focus, keys typed now are not the program's: C does
        # not close it.
        self.x.key("c")
        self.assertIsNone(app.wait_exit(1.0), "C reached the program although it never "
                          "took the focus")
        # Restored from its taskbar button, it shows its first view with
        # the focus on 青.
        app.restore_from_taskbar()
        app.wait_ready(timeout=20)
        self.assertEqual(app.client_size(), client_size(self.t))
        image = app.grab()
        for lamp in LAMPS:
            self.assertEqual(image.pixel(*lamp.samples(self.t)[0]), lamp.dark)
        app.keys("Return")
        self.assertSignal(app, "blue", what="Enter after restoring (focus on 青)")
        app.keys("c")
        self.assertExitsCleanly(app, timeout=10, what="through the launcher, the program")
