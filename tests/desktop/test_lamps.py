"""The lamp buttons by mouse, and clicks that must do nothing."""

import time

from harness import BLACK, LABELS, LAMPS, DesktopCase

# One program run, one click after another: the button clicked and the
# lamp that is lit afterwards. Pairs cover every lamp from dark, from lit,
# from another lit lamp, and リセット from lit and from dark. A row that
# repeats the one before (青 twice, リセット twice) leaves the lamps as they
# were, so each click is waited for until it has been handled.
CLICKS = [
    ("青", "blue"),
    ("青", "blue"),
    ("赤", "red"),
    ("黄", "yellow"),
    ("リセット", "none"),
    ("リセット", "none"),
    ("黄", "yellow"),
    ("青", "blue"),
    ("赤", "red"),
    ("赤", "red"),
    ("リセット", "none"),
    ("赤", "red"),
    ("黄", "yellow"),
]

# Places with no control under them: each lamp, each label, and open ground.
INERT_POINTS = [
    ("blue lamp", (80, 72)),
    ("yellow lamp", (208, 60)),
    ("red lamp", (336, 100)),
    ("lamp box corner", (17, 17)),
    ("between lamps", (144, 72)),
] + [("label " + name, rect.centre) for name, rect in LABELS.items()] + [
    ("background right", (680, 200)),
    ("background middle", (300, 150)),
    ("background bottom left", (4, 244)),
    ("between the button columns", (515, 100)),
]


class LampButtons(DesktopCase):

    def test_each_click_leaves_exactly_its_lamp_lit(self):
        app = self.launch()
        for step, (button, expected) in enumerate(CLICKS, 1):
            app.click_control_handled(button)
            self.assertSignal(app, expected,
                              what="after click %d (%s) of %s" % (step, button,
                                                                 [b for b, _ in CLICKS]))

    def test_a_lit_lamp_fills_its_whole_circle(self):
        app = self.launch()
        for button, name in [("黄", "yellow"), ("赤", "red"), ("青", "blue")]:
            with self.subTest(lamp=name):
                app.click_control(button)
                self.assertSignal(app, name)
                image = app.grab()
                for lamp in LAMPS:
                    c = lamp.circle(self.t)
                    cx, cy = c.left + c.width // 2, c.top + c.height // 2
                    colour = lamp.lit if lamp.name == name else lamp.dark
                    # Just inside the outline on all four sides, and the middle.
                    for point in [(cx, c.top + 2), (cx, c.bottom - 3), (c.left + 2, cy),
                                  (c.right - 3, cy), (cx, cy)]:
                        self.assertEqual(image.pixel(*point), colour,
                                         "%s lamp at %s" % (lamp.name, point))
                    self.assertEqual(image.pixel(cx, c.top), BLACK, "%s outline" % lamp.name)
                    box = lamp.box.scaled(self.t)
                    self.assertEqual(image.pixel(box.left + 1, box.top + 1),
                                     self.button_face, "%s box corner" % lamp.name)

    def test_pressing_the_lit_lamps_button_again_never_darkens_it(self):
        # The button darkens all lamps and then lights its own inside one
        # handler; only the end state may ever reach the screen. A dark frame
        # may last a millisecond, far less than the time between two looks,
        # so the frames are counted where they are drawn: the server reports
        # every drawing request that reaches the lamp (frames.py). The click
        # repaints the lamp once, lit; a dark frame first would be a second.
        app = self.launch()
        app.click_control("青")
        self.assertSignal(app, "blue")
        lamp = LAMPS[0]
        x, y = lamp.samples(self.t)[0]
        ox, oy = app.origin()
        app.settle()
        seen = set()
        with app.frame_counter(lamp.circle(self.t)) as counter:
            app.click_control_handled("青")
            deadline = time.monotonic() + 0.5
            while time.monotonic() < deadline:
                seen.add(self.x.grab(ox + x, oy + y, 1, 1).pixel(0, 0))
            painted = counter.frames
        self.assertEqual(seen, {lamp.lit}, "blue lamp colours seen after pressing 青 again")
        self.assertLessEqual(painted, 1, "the blue lamp was painted %d times after pressing 青 "
                             "again: a frame of another colour came between" % painted)

    def test_clicks_away_from_the_buttons_change_nothing(self):
        app = self.launch()
        app.click_control("黄")
        self.assertSignal(app, "yellow")
        for name, (x, y) in INERT_POINTS:
            point = (x * self.t // 12, y * self.t // 12)
            with self.subTest(place=name, point=point):
                app.hover(*point)
                before = app.settle()
                app.click(*point)
                after = app.changes_within(before, 0.4)
                self.assertIsNone(after, "the window changed after a click on the %s: %s"
                                  % (name, after and before.differing_pixels(after)))
        # The click on each lamp did nothing to the lamps either.
        self.assertEqual(app.signal(), "yellow")
