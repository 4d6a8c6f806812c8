"""The show state that Windows hands a new program: maximised through
`start /max`, minimised without activation (7) through the launcher, which
also passes the program's exit status back."""

from harness import LAMPS, wait_for
from windesk import WineCase, client_size

SW_SHOWNORMAL = 1
SW_SHOWMINNOACTIVE = 7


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
        window = app.find_window("Form1", timeout=20)
        app.window = window
        self.assertTrue(wait_for(lambda: self.x.wm_state(window) == 3, 5),
                        "WM_STATE is %s, not Iconic" % self.x.wm_state(window))
        self.assertFalse(self.x.viewable(window), "the window is on screen")
        self.assertNotEqual(self.x.active_window(), window.id, "the window took the focus")
        # Without the focus, keys typed now are not the program's: C does
        # not close it.
        self.x.key("c")
        self.assertIsNone(app.wait_exit(1.0), "C reached the program although it never "
                          "took the focus")
        # Restored by the user, it shows its first view and takes keys.
        self.x.activate(window)
        self.assertTrue(wait_for(lambda: self.x.viewable(window), 5), "it did not come back")
        self.assertTrue(wait_for(lambda: self.x.active_window() == window.id, 5),
                        "restored, it is not active")
        app.settle()
        self.assertEqual(app.client_size(), client_size(self.t))
        image = app.grab()
        for lamp in LAMPS:
            self.assertEqual(image.pixel(*lamp.samples(self.t)[0]), lamp.dark)
        app.keys("Return")
        self.assertSignal(app, "blue", what="Enter after restoring (focus on 青)")
        app.keys("c")
        self.assertExitsCleanly(app, timeout=10, what="through the launcher, the program")
