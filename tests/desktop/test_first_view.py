"""What the window shows before the user does anything, on both platforms,
on the layout as the window font's height T scales it (12 on X11)."""

import subprocess

from harness import (BLACK, CLIENT_SIZE, CONTROL, LABELS, LAMPS, READOUT_AREA, WHITE,
                     DesktopCase, hollow_boxes, offered, only, scale, wait_for)

# WM_NORMAL_HINTS flags: a program that insists on its own place sets one of
# these, and the window manager then puts the window there.
US_POSITION, P_POSITION = 1, 4

# Where each caption is drawn: the control's face less the bevel and the
# dotted focus frame, or the label's box.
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


def is_green(pixel):
    r, g, b = pixel
    return g > r + 40 and g > b + 40


def green_inside(image):
    return any(is_green(image.pixel(x, y)) for x in range(image.width) for y in range(image.height))


def japanese_font_note():
    """What fontconfig makes of the window's face, for failure messages: a
    caption drawn in boxes usually means no Japanese font is installed."""
    try:
        out = subprocess.run(["fc-match", "-f", "%{family} (lang %{lang})", "ＭＳ Ｐゴシック"],
                             capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.SubprocessError) as error:
        return "fc-match failed: %s" % error
    has_ja = "|ja|" in "|" + out.split("(lang ")[-1].rstrip(")") + "|"
    return "fc-match resolves the window's face to %s%s" % (
        out.split(" (lang")[0], "" if has_ja else ", which does not cover Japanese")


class FirstView(DesktopCase):

    def test_title_size_and_placement(self):
        app = self.launch()
        self.assertEqual(self.x.title(app.window), "Form1")
        # The window font measured T pixels, so the layout is scaled by T/12.
        self.assertEqual(app.client_size(), tuple(scale(v, self.t) for v in CLIENT_SIZE),
                         "client area at 96 dpi with the window font measuring %d" % self.t)
        if self.platform == "x11" and "X window properties" in offered():
            # (Wine states a position of its own for every window it maps;
            # on Wayland a window cannot ask for a place at all.)
            hints = self.x.prop(app.window, "WM_NORMAL_HINTS")
            flags = hints[0] if hints is not None and len(hints) else 0
            self.assertFalse(flags & (US_POSITION | P_POSITION),
                             "the window asks for a place of its own instead of the window "
                             "manager's default placement (WM_NORMAL_HINTS flags 0x%x)" % flags)
        frame = self.x.root_rect(self.x.frame_of(app.window))
        self.assertNotEqual(frame[:2], (223, 217), "placed at the design-time position")
        if "wayland" in offered():
            # What a Wayland desktop groups the window under and finds its
            # desktop entry by.
            self.assertEqual(self.x.app_id(app.window), "shingo", "the window's app_id")

    def test_lamps_start_dark_inside_black_outlines(self):
        app = self.launch()
        image = app.grab()
        for lamp in LAMPS:
            c = lamp.circle(self.t)
            cx = c.left + c.width // 2
            cy = c.top + c.height // 2
            with self.subTest(lamp=lamp.name):
                for x, y in lamp.samples(self.t):
                    self.assertEqual(image.pixel(x, y), lamp.dark, "fill at (%d, %d)" % (x, y))
                # The outline touches the box's top and bottom and sits 8 px
                # in from its sides; just outside it the background shows.
                for inside, outside in [((cx, c.top), (cx, c.top - 1)),
                                        ((cx, c.bottom - 1), (cx, c.bottom)),
                                        ((c.left, cy), (c.left - 1, cy)),
                                        ((c.right - 1, cy), (c.right, cy))]:
                    self.assertEqual(image.pixel(*inside), BLACK, "outline at %s" % (inside,))
                    self.assertEqual(image.pixel(*outside), self.button_face,
                                     "outside the outline at %s" % (outside,))
                box = lamp.box.scaled(self.t)
                for corner in [(box.left + 1, box.top + 1), (box.right - 2, box.top + 1),
                               (box.left + 1, box.bottom - 2), (box.right - 2, box.bottom - 2)]:
                    self.assertEqual(image.pixel(*corner), self.button_face,
                                     "corner of the lamp's box at %s" % (corner,))

    def test_no_lamp_is_ever_seen_white(self):
        # From the moment the window is mapped until it settles, the lamps
        # show their dark colours or nothing of theirs yet, never the white
        # that a lamp has before the window darkens it.
        app = self.launch(ready=False)
        window = app.find_window("Form1")
        seen = set()

        def probe():
            if not self.x.viewable(window):
                return False
            app.window = window
            area = app.lamp_area()
            image = app.grab(area)
            for lamp in LAMPS:
                x, y = lamp.samples(self.t)[0]
                seen.add((lamp.name, image.pixel(x - area.left, y - area.top)))
            return all((lamp.name, lamp.dark) in seen for lamp in LAMPS)

        wait_for(probe, 5, interval=0.005)
        white = sorted(name for name, colour in seen if colour == WHITE)
        self.assertEqual(white, [], "lamps seen white while the window was first painted")
        for lamp in LAMPS:
            self.assertIn((lamp.name, lamp.dark), seen)

    def test_background_follows_the_colour_scheme(self):
        # Under Wine the prefix's scheme has a button face of its own; the
        # window's clBtnFace ground must show it, not a colour of the
        # program's.
        app = self.launch()
        image = app.grab()
        # Open ground between and around the components.
        points = [(2, 2), (8, 140), (410, 60), (412, 150), (510, 120), (520, 200),
                  (680, 10), (689, 246), (2, 246), (300, 150), (144, 72), (272, 72)]
        for x, y in points:
            point = (x * self.t // 12, y * self.t // 12)
            with self.subTest(point=point):
                self.assertEqual(image.pixel(*point), self.button_face)

    def test_captions_are_drawn_with_real_glyphs(self):
        app = self.launch()
        image = app.grab()
        note = japanese_font_note() if self.platform == "x11" else "drawn by GDI under Wine"
        for name, rect in CAPTIONS:
            rect = rect.scaled(self.t)
            with self.subTest(caption=name):
                ink = image.crop(rect.left, rect.top, rect.width, rect.height).ink()
                self.assertGreaterEqual(len(ink), 25, "caption %r has (almost) no text pixels; %s"
                                        % (name, note))
                ys = [y for _, y in ink]
                self.assertGreaterEqual(max(ys) - min(ys), 8, "caption %r is not text-high" % name)
                # The door on 閉じる(C) is a framed picture with its green
                # sign inside: at 192 dpi it is as large as a glyph's box.
                boxes = [box for box in hollow_boxes(ink)
                         if not green_inside(image.crop(rect.left + box[0], rect.top + box[1],
                                                        box[2], box[3]))]
                self.assertEqual(boxes, [], "caption %r shows empty boxes where glyphs should be; "
                                 "%s" % (name, note))

    def test_readout_shows_its_layout_caption_at_its_place(self):
        app = self.launch()
        area = READOUT_AREA.scaled(self.t)
        ink = app.grab(area).ink()
        self.assertTrue(ink, "no readout text right of 'ただ今の速さ(msec)'")
        xs = [x + area.left for x, _ in ink]
        ys = [y + area.top for _, y in ink]
        self.assertIn(min(xs), range(scale(256, self.t), scale(261, self.t)), "readout's left edge")
        self.assertGreaterEqual(min(ys), scale(203, self.t), "readout's top")
        # "Label3" in the 24-pixel font is several letters wide, far wider
        # than any one number would be.
        self.assertGreaterEqual(max(xs) - min(xs), scale(40, self.t),
                                "readout text is too narrow for 'Label3'")

    @only("windows")
    def test_captions_use_the_proportional_japanese_gothic(self):
        # Asked for "ＭＳ Ｐゴシック", Wine gives the fixed-pitch IPAGothic; the
        # program must pick the proportional one. In which font "リセット"
        # was drawn shows in its width: the small ッ is narrow only in the
        # proportional face. The readout's "Label3" is as wide as GDI draws
        # it in that face.
        from windesk import FIXED_PITCH, PROPORTIONAL, font_height
        app = self.launch()
        rect = CONTROL["リセット"].inset(6).scaled(self.t)
        seen = ink_box(app.grab(rect).ink())
        height = font_height(24, self.t)
        _, _, pw, ph = self.driver.font(PROPORTIONAL, height, "リセット")
        _, _, fw, fh = self.driver.font(FIXED_PITCH, height, "リセット")
        self.assertGreater(abs(pw - fw), 4, "the two faces draw the caption alike at %d px; "
                           "this test cannot tell them apart" % height)
        self.assertLessEqual(abs(seen[0] - pw), 1,
                             "'リセット' is %dx%d on screen; in %s at %d px it is %dx%d, in %s "
                             "%dx%d" % (seen + (PROPORTIONAL, height, pw, ph, FIXED_PITCH, fw, fh)))
        self.assertLessEqual(abs(seen[1] - ph), 1, "height of 'リセット'")
        width, _ = ink_box(app.grab(READOUT_AREA.scaled(self.t)).ink())
        _, _, expected, _ = self.driver.font(PROPORTIONAL, height, "Label3")
        self.assertLessEqual(abs(width - expected), 1, "the readout is not 'Label3' wide")

    def test_close_button_shows_its_green_sign(self):
        app = self.launch()
        rect = CONTROL["閉じる"].scaled(self.t).inset(3)
        image = app.grab(rect)
        left_half = [image.pixel(x, y) for x in range(rect.width // 2) for y in range(rect.height)]
        green = [p for p in left_half if is_green(p)]
        self.assertTrue(green, "no green pixel in the left half of the close button: "
                        "its door picture is missing")
