"""The title bar the program draws itself (libdecor's), where the compositor
draws none, as on GNOME on Wayland: it is there above the client area with
the caption, its buttons work, a drag on it moves the window, and the
error box has one of its own. The close button's road out is one of the
closing cases' (test_closing)."""

import subprocess

from harness import DesktopCase, open_fd_numbers, requires, wait_for

# Where a drag takes the window, in output pixels: right and down, left
# and up, far enough that no picture of the old place could pass for it.
DRAGS = [(160, 120), (-40, -10)]


def ink_box(points):
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


@requires("client-side title bar")
class TitleBar(DesktopCase):

    def test_the_bar_above_the_client_area_shows_the_caption_and_three_buttons(self):
        app = self.launch()
        bx, by, bw, bh = self.x.title_bar(app.window)
        ox, oy = app.origin()
        self.assertEqual((bx, by + bh, bw), (ox, oy, app.client_size()[0]),
                         "the bar is as wide as the client area, right above it")
        ink, bar = self.x.caption_ink(app.window)
        self.assertGreaterEqual(len(ink), 25, "the bar shows (almost) no caption")
        x, y, w, h = ink_box(ink)
        self.assertGreaterEqual(h, 8, "the caption is not text-high")
        self.assertTrue(y >= 0 and y + h <= bh, "the caption is not inside the bar")
        # "Form1" is five letters: more than one glyph, far narrower than
        # the bar, drawn in its middle.
        self.assertTrue(3 * h <= w <= bw // 2, "the caption is %d px wide at %d px high" % (w, h))
        self.assertLessEqual(abs((x + w / 2) - bw / 2), 8, "the caption is not centred")
        buttons = [(kind, usable) for kind, _, usable in self.x.title_buttons(app.window)]
        self.assertEqual(buttons, [("minimise", True), ("maximise", True), ("close", True)],
                         "the bar's buttons (and whether each is drawn as usable)")

    def test_a_drag_on_the_bar_moves_the_window_with_its_pixels(self):
        app = self.launch()
        app.click_control("赤")
        self.assertSignal(app, "red")
        app.hover(600, 240)
        before = app.settle()
        for dx, dy in DRAGS:
            with self.subTest(drag=(dx, dy)):
                ox, oy = app.origin()
                bx, by, bw, bh = self.x.title_bar(app.window)
                # Left of the caption, right of the bar's start: open bar.
                start = (bx + 40, by + bh // 2)
                self.x.drag(start, (start[0] + dx, start[1] + dy))
                moved = wait_for(lambda: self.x.place(app.window) == (ox + dx, oy + dy), 5)
                self.assertTrue(moved, "the window is at %s after a drag by %s from %s"
                                % (self.x.place(app.window), (dx, dy), (ox, oy)))
                self.assertEqual(wait_for(lambda: app.grab() == before, 3), True,
                                 "the window shows other pixels at its new place: %s"
                                 % before.differing_pixels(app.grab()))
        self.assertEqual(app.signal(), "red", "lamps after the drags")
        app.click_control("閉じる")
        self.assertExitsCleanly(app)

    def open_error_box(self, app):
        """Brings the error box: the program's next timer (自動：開始's) is
        refused by a descriptor limit at the lowest free number, which
        stays while the box is shown. On Wayland every picture is a
        descriptor too (a shared-memory file), the title bar's as well:
        the box must be drawn all the same. Returns the box."""
        open_fds = open_fd_numbers(app.pid)
        lowest_free = next(n for n in range(len(open_fds) + 1) if n not in open_fds)
        earlier = set(app.windows())
        subprocess.run(["prlimit", "--pid", str(app.pid),
                        "--nofile=%d:%d" % (lowest_free, lowest_free)], check=True)
        app.keys("S-Tab", "S-Tab", "space")  # to 自動：開始, and Space on it
        box = wait_for(lambda: app.proc.poll() is not None or next(
            (w for w in app.windows() if w not in earlier), None), 10)
        self.assertIsNone(app.proc.poll(), "the program ended (status %s):\n%s"
                          % (app.proc.poll(), app.output()))
        self.assertIsNotNone(box, "no error box after a refused timer")
        return box

    def test_the_error_box_has_a_bar_of_its_own_that_cannot_maximise_and_enter_closes_it(self):
        app = self.launch()
        box = self.open_error_box(app)
        self.assertTrue(wait_for(lambda: self.x.viewable(box), 5),
                        "the error box (%s) is not to be found on the output"
                        % (box.toplevel().size,))
        self.assertTrue(wait_for(lambda: self.x.active_window() == box.id, 5),
                        "the error box did not take the keyboard")
        bx, by, bw, bh = self.x.title_bar(box)
        ox, oy = self.x.place(box)
        self.assertEqual((bx, by + bh, bw), (ox, oy, box.toplevel().size[0]),
                         "the box's bar is as wide as its client area, right above it")
        ink, _ = self.x.caption_ink(box)
        self.assertGreaterEqual(len(ink), 25, "the box's bar shows (almost) no caption")
        buttons = {kind: (centre, usable) for kind, centre, usable in self.x.title_buttons(box)}
        self.assertEqual(buttons.get("close", (None, False))[1], True,
                         "the box's bar has no usable close button: %s" % buttons)
        # A box of a fixed size offers no maximising: libdecor draws the
        # button dimmed, or not at all, and a click on it does nothing.
        if "maximise" in buttons:
            centre, usable = buttons["maximise"]
            self.assertFalse(usable, "the box's bar offers to maximise it")
            size = box.toplevel().size
            self.x.click(*self.x.to_root(*centre))
            self.assertFalse(wait_for(lambda: box.toplevel().size != size, 1),
                             "a click on the box's dimmed maximise button resized it to %s"
                             % (box.toplevel().size,))
            self.assertTrue(self.x.exists(box), "a click on the box's maximise button closed it")
            wait_for(lambda: self.x.active_window() == box.id, 5)
        app.keys("Return")
        self.assertTrue(wait_for(lambda: not self.x.exists(box), 5), "Enter did not close the box")
        self.assertIsNone(app.proc.poll(), "Enter on the box ended the program")
        self.assertTrue(wait_for(lambda: self.x.active_window() == app.window.id, 5),
                        "the main window did not get the keyboard back")
        app.click_control("閉じる")
        self.assertExitsCleanly(app, timeout=10)
