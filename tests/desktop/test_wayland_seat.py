"""The Wayland driver (wayland_seat.py) on headless sway with no X server:
its keyboard, its pointer and its screen, shown on a GTK 3 text field
running as a Wayland client, so that the desktop cases can use them once
a program draws on Wayland itself."""

import os
import subprocess
import sys
import unittest

import harness
import wayland_seat
from harness import only, requires, wait_for
from test_input_method import GTK_ENTRY, Lines


@only("x11")
@requires("wayland")
class WaylandSeat(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.seat = wayland_seat.WaylandSeat(harness._desktop.server).start()

    @classmethod
    def tearDownClass(cls):
        cls.seat.close()

    def setUp(self):
        self.assertNotIn("DISPLAY", os.environ, "an X display is there to fall back to")
        env = dict(os.environ, GDK_BACKEND="wayland", NO_AT_BRIDGE="1")
        self.entry = subprocess.Popen([sys.executable, GTK_ENTRY], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      text=True, env=env)
        self.addCleanup(self.entry.wait)
        self.addCleanup(self.entry.kill)
        self.out = Lines(self.entry.stdout)
        self.assertTrue(wait_for(lambda: self.out.seen("ready "), 20),
                        "the GTK entry did not start: %s" % self.out.lines)
        self.window = self.seat.window_of(self.entry.pid)
        self.assertIsNotNone(self.window, "sway shows no xdg_shell window of the GTK entry: %s"
                             % self.seat.windows())
        self.assertTrue(wait_for(lambda: self.seat.window_of(self.entry.pid)["focused"], 10),
                        "the GTK entry never got the focus")
        # Input goes to a surface once it is on screen: until the field
        # has drawn, a click can land on nothing.
        def drawn():
            self.window = self.seat.window_of(self.entry.pid)
            x, y, w, h = self.window["rect"]
            return w > 0 and h > 0 and not self.seat.grab(x, y, w, h).uniform()
        self.assertTrue(wait_for(drawn, 10), "the GTK entry never drew its window")
        self.settled(self.window["rect"])

    def settled(self, rect):
        last = [None]

        def probe():
            image = self.seat.grab(*rect)
            same, last[0] = image == last[0], image
            return same
        wait_for(probe, 5)
        return last[0]

    def test_keys_reach_the_focused_window_as_keysyms(self):
        x, y, w, h = self.window["rect"]
        before = self.settled((x, y, w, h))
        self.assertFalse(before.uniform(), "grim read a uniform window")
        self.seat.type("abc")
        self.assertTrue(wait_for(lambda: self.out.seen("text abc"), 10),
                        "typing 'abc' gave %s" % self.out.lines)
        self.seat.key("BackSpace")
        self.assertTrue(wait_for(lambda: self.out.seen("text ab"), 10),
                        "BackSpace gave %s" % self.out.lines)
        # With the US keymap Shift+Tab is ISO_Left_Tab, as X gives it too.
        self.seat.key("S-Tab")
        self.assertTrue(wait_for(lambda: self.out.seen("key ISO_Left_Tab"), 10),
                        "Shift+Tab gave %s" % self.out.lines)
        after = self.settled((x, y, w, h))
        self.assertNotEqual(after, before, "the screen shows the field as it was before typing")

    def clicks(self):
        return [tuple(int(v) for v in line.split()[1:]) for line in list(self.out.lines)
                if line.startswith("click ")]

    def test_clicks_land_where_the_pointer_was_moved(self):
        # The field reports a click in the coordinates of its text area,
        # some pixels in from the window's corner: the moves between the
        # clicks must come out exact.
        x, y, _, _ = self.window["rect"]
        seen = []
        for cx, cy in ((20, 12), (220, 12), (221, 14), (20, 12)):
            count = len(self.clicks())
            self.seat.click(x + cx, y + cy)
            self.assertTrue(wait_for(lambda: len(self.clicks()) > count, 10),
                            "a click at %d,%d of the window reached no field: %s"
                            % (cx, cy, self.out.lines))
            seen.append(self.clicks()[-1])
        first = seen[0]
        self.assertEqual([(sx - first[0], sy - first[1]) for sx, sy in seen],
                         [(0, 0), (200, 0), (201, 2), (0, 0)], "clicks seen at %s" % seen)

if __name__ == "__main__":
    unittest.main()
