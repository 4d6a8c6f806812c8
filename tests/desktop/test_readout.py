"""The readout fits itself to its text: from four digits to one it narrows,
its left edge stays where the layout puts it, and no digit of the longer
text is left behind."""

from harness import DesktopCase, Rect, scale, wait_for

# The readout's row, from its left edge to just left of "遅い" (at 360);
# "ただ今の速さ(msec)" ends just left of it, a little past 251 in fonts
# wider than the layout's.
READOUT_ROW = Rect(256, 200, 102, 30)


class Readout(DesktopCase):

    def ink_span(self, app):
        """(leftmost, rightmost) x of the readout's text in the window."""
        area = READOUT_ROW.scaled(self.t)
        xs = [x for x, _ in app.settle().crop(area.left, area.top, area.width, area.height).ink()]
        self.assertTrue(xs, "the readout shows no text")
        return area.left + min(xs), area.left + max(xs)

    def type_on_the_bar(self, app, key, changes=True):
        area = READOUT_ROW.scaled(self.t)
        before = app.grab(area)
        app.keys(key)
        # "1000" to "1" need not change the row's pixels if the "000" stay:
        # the span below says so.
        self.assertTrue(wait_for(lambda: app.grab(area) != before, 3) or not changes,
                        "the readout did not change after %s" % key)

    def test_from_four_digits_to_one_the_readout_narrows_and_keeps_its_left_edge(self):
        app = self.launch()
        bar = app.control_rect("scroll bar")
        before = app.grab(bar)
        app.keys(*["Tab"] * 6)
        self.assertTrue(wait_for(lambda: app.grab(bar) != before, 3), "no focus on the scroll bar")
        self.type_on_the_bar(app, "Prior")  # 900
        self.type_on_the_bar(app, "End")    # 1000
        wide = self.ink_span(app)
        self.type_on_the_bar(app, "Home", changes=False)  # 1
        narrow = self.ink_span(app)
        left = scale(256, self.t)
        self.assertTrue(left <= wide[0] <= left + scale(6, self.t),
                        "\"1000\" starts at x = %d, the readout's left edge is %d" % (wide[0], left))
        # Both texts begin with the same digit, drawn at the same place.
        self.assertEqual(narrow[0], wide[0], "the readout's text moved when it got shorter")
        self.assertLess(narrow[1] - narrow[0], (wide[1] - wide[0]) / 2,
                        "after \"1000\" became \"1\" the readout's text spans x = %d to %d "
                        "(\"1000\": %d to %d): digits were left behind" % (narrow + wide))
