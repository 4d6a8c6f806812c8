"""Maximising, minimising and resizing through the window manager."""

from harness import BUTTON_FACE, CLIENT_SIZE, DesktopCase, wait_for


def outside(image, width, height):
    """The pixels of `image` beyond the first width x height, as a set."""
    colours = set()
    for y in range(image.height):
        for x in range(image.width):
            if x >= width or y >= height:
                colours.add(image.pixel(x, y))
    return colours


class WindowManager(DesktopCase):

    def lit_window(self, button, lamp):
        app = self.launch()
        app.click_control(button)
        self.assertSignal(app, lamp)
        app.hover(600, 240)  # keep the pointer off the buttons for the comparisons
        return app, app.settle()

    def wait_size(self, app, size, what):
        wait_for(lambda: app.client_size() == size, 5)
        self.assertEqual(app.client_size(), size, "client size %s (the window sets %s)"
                         % (what, self.x.size_hints_text(app.window)))

    def assertSamePicture(self, before, after, what):
        self.assertEqual((after.width, after.height), (before.width, before.height), what)
        self.assertTrue(before == after, "%s; first differences (x, y, before, after): %s"
                        % (what, before.differing_pixels(after)))

    def test_maximise_and_restore_keep_the_lamps(self):
        app, before = self.lit_window("黄", "yellow")
        self.x.set_maximized(app.window, True)
        wait_for(lambda: app.client_size()[0] > CLIENT_SIZE[0], 5)
        width, height = app.client_size()
        limits = self.x.size_hints_text(app.window)
        self.assertGreater(width, CLIENT_SIZE[0], "not maximised; the window sets %s" % limits)
        self.assertGreater(height, CLIENT_SIZE[1], "not maximised; the window sets %s" % limits)
        big = app.settle()
        self.assertEqual(app.signal(), "yellow", "lamps while maximised")
        self.assertSamePicture(before, big.crop(0, 0, *CLIENT_SIZE),
                               "the components moved or changed when maximised")
        self.assertEqual(outside(big, *CLIENT_SIZE), {BUTTON_FACE},
                         "the ground beyond the layout while maximised")
        self.x.set_maximized(app.window, False)
        self.wait_size(app, CLIENT_SIZE, "after restoring")
        self.assertSamePicture(before, app.settle(), "the window after restoring")

    def test_minimise_and_restore_keep_the_lamps(self):
        app, before = self.lit_window("赤", "red")
        self.x.iconify(app.window)
        self.assertTrue(wait_for(lambda: not self.x.viewable(app.window), 5),
                        "the window did not go away when minimised")
        self.assertEqual(self.x.wm_state(app.window), 3, "WM_STATE is not Iconic")
        self.assertIsNone(app.proc.poll(), "the program ended when minimised")
        self.x.activate(app.window)
        self.assertTrue(wait_for(lambda: self.x.viewable(app.window), 5),
                        "the window did not come back")
        wait_for(lambda: self.x.active_window() == app.window.id, 5)
        self.assertEqual(app.wait_signal("red"), "red", "lamps after restoring")
        self.assertSamePicture(before, app.settle(), "the window after minimise and restore")

    def test_enlarging_shows_ground_right_and_below(self):
        app, before = self.lit_window("青", "blue")
        self.x.resize(app.window, 900, 420)
        self.wait_size(app, (900, 420), "after enlarging")
        big = app.settle()
        self.assertSamePicture(before, big.crop(0, 0, *CLIENT_SIZE),
                               "the components moved or changed when the window grew")
        self.assertEqual(outside(big, *CLIENT_SIZE), {BUTTON_FACE},
                         "the ground beyond the layout")

    def test_shrinking_cuts_off_without_scroll_bars(self):
        app, before = self.lit_window("青", "blue")
        for size in [(400, 150), (600, 100), (150, 230)]:
            with self.subTest(size=size):
                self.x.resize(app.window, *size)
                self.wait_size(app, size, "after shrinking")
                # Exactly the top-left part of the full window: nothing moved,
                # nothing shrank, and no scroll bar covers any of it.
                self.assertSamePicture(before.crop(0, 0, *size), app.settle(),
                                       "the shrunk window at %dx%d" % size)
        self.x.resize(app.window, *CLIENT_SIZE)
        self.wait_size(app, CLIENT_SIZE, "after growing back")
        self.assertSamePicture(before, app.settle(), "the window grown back to its size")
