"""What the window shows under Wine before the user does anything, and the
font it was drawn in."""

from harness import BLACK, CONTROL, LABELS, LAMPS, READOUT_AREA, hollow_boxes
from windesk import BUTTON_FACE, FIXED_PITCH, PROPORTIONAL, WineCase, client_size, font_height

# Where each caption is drawn (96-dpi places, scaled by the test): the
# control's face less the bevel and the focus frame, or the label's box.
CAPTIONS = [(name, CONTROL[name].inset(6)) for name in
            ("青", "黄", "赤", "リセット", "閉じる", "連続", "自動：開始", "自動：終了")] + [
    ("速い", LABELS["速い"]),
    ("遅い", LABELS["遅い"]),
    ("ただ今の速さ(msec)", LABELS["ただ今の速さ(msec)"]),
    ("Label3", LABELS["Label3"]),
    ("credit", LABELS["credit"]),
]


def ink_box(points):
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


class FirstView(WineCase):

    def test_title_size_and_placement(self):
        app = self.launch()
        self.assertEqual(self.x.title(app.window), "Form1")
        # The window font measured T pixels, so the layout is scaled by T/12.
        self.assertEqual(app.client_size(), client_size(self.t),
                         "client area at 96 dpi with the window font measuring %d" % self.t)
        frame = self.x.root_rect(self.x.frame_of(app.window))
        self.assertNotEqual(frame[:2], (223, 217), "placed at the design-time position")

    def test_lamps_start_dark_inside_black_outlines(self):
        app = self.launch()
        image = app.grab()
        for lamp in LAMPS:
            c = lamp.circle(self.t)
            cx, cy = c.left + c.width // 2, c.top + c.height // 2
            with self.subTest(lamp=lamp.name):
                for x, y in lamp.samples(self.t):
                    self.assertEqual(image.pixel(x, y), lamp.dark, "fill at (%d, %d)" % (x, y))
                for inside, outside in [((cx, c.top), (cx, c.top - 1)),
                                        ((cx, c.bottom - 1), (cx, c.bottom)),
                                        ((c.left, cy), (c.left - 1, cy)),
                                        ((c.right - 1, cy), (c.right, cy))]:
                    self.assertEqual(image.pixel(*inside), BLACK, "outline at %s" % (inside,))
                    self.assertEqual(image.pixel(*outside), BUTTON_FACE,
                                     "outside the outline at %s" % (outside,))

    def test_background_follows_the_users_colour_scheme(self):
        # The prefix's scheme has a button face of its own; the window's
        # clBtnFace ground must show it, not a colour of the program's.
        app = self.launch()
        image = app.grab()
        for x, y in [(2, 2), (8, 140), (410, 60), (510, 120), (520, 200), (680, 10),
                     (689, 246), (2, 246), (300, 150)]:
            point = (x * self.t // 12, y * self.t // 12)
            with self.subTest(point=point):
                self.assertEqual(image.pixel(*point), BUTTON_FACE)

    def test_captions_are_drawn_with_real_glyphs(self):
        app = self.launch()
        image = app.grab()
        for name, rect in CAPTIONS:
            rect = rect.scaled(self.t)
            with self.subTest(caption=name):
                ink = image.crop(rect.left, rect.top, rect.width, rect.height).ink()
                self.assertGreaterEqual(len(ink), 25, "caption %r has (almost) no text pixels"
                                        % name)
                ys = [y for _, y in ink]
                self.assertGreaterEqual(max(ys) - min(ys), 8, "caption %r is not text-high" % name)
                self.assertEqual(hollow_boxes(ink), [],
                                 "caption %r shows empty boxes where glyphs should be" % name)

    def test_captions_use_the_proportional_japanese_gothic(self):
        # Asked for "ＭＳ Ｐゴシック", Wine gives the fixed-pitch IPAGothic; the
        # program must pick the proportional one. In which font "リセット"
        # was drawn shows in its width: the small ッ is narrow only in the
        # proportional face.
        app = self.launch()
        rect = CONTROL["リセット"].inset(6).scaled(self.t)
        seen = ink_box(app.grab(rect).ink())
        height = font_height(24, self.t)
        _, _, pw, ph = self.ctx.font(PROPORTIONAL, height, "リセット")
        _, _, fw, fh = self.ctx.font(FIXED_PITCH, height, "リセット")
        self.assertGreater(abs(pw - fw), 4, "the two faces draw the caption alike at %d px; "
                           "this test cannot tell them apart" % height)
        self.assertLessEqual(abs(seen[0] - pw), 1,
                             "'リセット' is %dx%d on screen; in %s at %d px it is %dx%d, in %s "
                             "%dx%d" % (seen + (PROPORTIONAL, height, pw, ph, FIXED_PITCH, fw, fh)))
        self.assertLessEqual(abs(seen[1] - ph), 1, "height of 'リセット'")

    def test_readout_shows_its_layout_caption(self):
        app = self.launch()
        area = READOUT_AREA.scaled(self.t)
        ink = app.grab(area).ink()
        self.assertTrue(ink, "no readout text right of 'ただ今の速さ(msec)'")
        width, _ = ink_box(ink)
        _, _, expected, _ = self.ctx.font(PROPORTIONAL, font_height(24, self.t), "Label3")
        self.assertLessEqual(abs(width - expected), 1, "the readout is not 'Label3' wide")

    def test_close_button_shows_its_green_sign(self):
        app = self.launch()
        rect = CONTROL["閉じる"].scaled(self.t).inset(3)
        image = app.grab(rect)
        left_half = [image.pixel(x, y) for x in range(rect.width // 2) for y in range(rect.height)]
        green = [p for p in left_half if p[1] > p[0] + 40 and p[1] > p[2] + 40]
        self.assertTrue(green, "no green pixel in the left half of the close button")
