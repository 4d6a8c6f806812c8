"""Maximising, minimising and resizing through the window manager."""

from harness import only, requires, scale, BUTTON_FACE, CLIENT_SIZE, DesktopCase, wait_for


def off_ground(image, width, height):
    """The first pixel of `image` beyond its top-left width x height that is
    not the button face, as (x, y, colour), or None."""
    face = bytes(BUTTON_FACE)
    for y in range(image.height):
        row = image.rgb[y * image.width * 3:(y + 1) * image.width * 3]
        start = 0 if y >= height else width
        rest = row[start * 3:]
        if rest != face * (len(rest) // 3):
            for x in range(start, image.width):
                if image.pixel(x, y) != BUTTON_FACE:
                    return (x, y, image.pixel(x, y))
    return None


@only("x11")
class WindowManager(DesktopCase):

    def sized(self, width, height):
        """A size of the 96-dpi layout, as the window's layout scales it
        (twice as large at 192 dpi)."""
        return scale(width, self.t), scale(height, self.t)

    def lit_window(self, button, lamp):
        app = self.launch()
        app.click_control(button)
        self.assertSignal(app, lamp)
        app.hover(*self.sized(600, 240))  # keep the pointer off the buttons for the comparisons
        return app, app.settle()

    def wait_size(self, app, size, what):
        wait_for(lambda: app.client_size() == size, 5)
        self.assertEqual(app.client_size(), size, "client size %s (the window sets %s)"
                         % (what, self.x.size_hints_text(app.window)))

    def assertShows(self, app, expected, what, ground_beyond=False, timeout=3.0):
        """Waits until the client area's top-left part is `expected` (and,
        with `ground_beyond`, all the rest is button face), then fails with
        the differences if it never got there."""
        last = [None]

        def probe():
            image = last[0] = app.grab()
            part = image.crop(0, 0, min(expected.width, image.width),
                              min(expected.height, image.height))
            return part == expected and (not ground_beyond or off_ground(
                image, expected.width, expected.height) is None)
        if wait_for(probe, timeout):
            return
        image = last[0]
        part = image.crop(0, 0, min(expected.width, image.width),
                          min(expected.height, image.height))
        self.assertEqual((part.width, part.height), (expected.width, expected.height),
                         "%s: the client area is only %dx%d" % (what, image.width, image.height))
        self.assertTrue(part == expected, "%s; first differences (x, y, expected, seen): %s"
                        % (what, expected.differing_pixels(part)))
        self.fail("%s: the ground beyond the layout is not button face at %s"
                  % (what, off_ground(image, expected.width, expected.height)))

    def test_maximise_and_restore_keep_the_lamps(self):
        app, before = self.lit_window("黄", "yellow")
        size = self.sized(*CLIENT_SIZE)
        self.x.set_maximized(app.window, True)
        wait_for(lambda: app.client_size()[0] > size[0], 5)
        width, height = app.client_size()
        limits = self.x.size_hints_text(app.window)
        self.assertGreater(width, size[0], "not maximised; the window sets %s" % limits)
        self.assertGreater(height, size[1], "not maximised; the window sets %s" % limits)
        self.assertShows(app, before, "maximised", ground_beyond=True)
        self.assertEqual(app.signal(), "yellow", "lamps while maximised")
        self.x.set_maximized(app.window, False)
        self.wait_size(app, size, "after restoring")
        self.assertShows(app, before, "the window after restoring")

    @requires("minimise")
    def test_minimise_and_restore_keep_the_lamps(self):
        app, before = self.lit_window("赤", "red")
        self.x.iconify(app.window)
        self.assertTrue(wait_for(lambda: self.x.minimised(app.window), 5),
                        "the window did not go away when minimised (WM_STATE %s, _NET_WM_STATE "
                        "%s)" % (self.x.wm_state(app.window), self.x.net_wm_state(app.window)))
        self.assertIsNone(app.proc.poll(), "the program ended when minimised")
        self.x.activate(app.window)
        self.assertTrue(wait_for(lambda: self.x.shown_normally(app.window), 5),
                        "the window did not come back")
        wait_for(lambda: self.x.active_window() == app.window.id, 5)
        self.assertEqual(app.wait_signal("red"), "red", "lamps after restoring")
        self.assertShows(app, before, "the window after minimise and restore")

    def test_enlarging_shows_ground_right_and_below(self):
        app, before = self.lit_window("青", "blue")
        size = self.sized(900, 420)
        self.x.resize(app.window, *size)
        self.wait_size(app, size, "after enlarging")
        self.assertShows(app, before, "the window grown to %dx%d" % size, ground_beyond=True)

    def test_shrinking_cuts_off_without_scroll_bars(self):
        app, before = self.lit_window("青", "blue")
        for size in [self.sized(400, 150), self.sized(600, 100), self.sized(150, 230)]:
            with self.subTest(size=size):
                self.x.resize(app.window, *size)
                self.wait_size(app, size, "after shrinking")
                # Exactly the top-left part of the full window: nothing moved,
                # nothing shrank, and no scroll bar covers any of it.
                self.assertShows(app, before.crop(0, 0, *size),
                                 "the shrunk window at %dx%d" % size)
        self.x.resize(app.window, *self.sized(*CLIENT_SIZE))
        self.wait_size(app, self.sized(*CLIENT_SIZE), "after growing back")
        self.assertShows(app, before, "the window grown back to its size")
