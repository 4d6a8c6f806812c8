"""The layout scaled to the logical resolution (Xft.dpi on X11, LogPixels
under Wine), each run laid out for the window font's height there."""

import collections

from harness import BLACK, CLIENT_SIZE, CONTROL, LAMPS, DesktopCase, Image, Rect, offered, scale


class Scaling(DesktopCase):

    def tearDown(self):
        super().tearDown()
        self.driver.set_dpi(96)

    def resolutions(self):
        # Wayland has whole output scales only (96 dpi times the scale).
        if "wayland" in offered():
            return (192, 96)
        return (120, 144, 96) if self.platform == "x11" else (120, 96)

    def test_layout_follows_the_logical_resolution(self):
        # At 144 dpi the X11 font measures 18, and products of the scaling
        # rule land on halves (the client height 249 x 18 / 12 = 373.5, the
        # blue lamp's bottom 193.5), which round away from zero.
        for dpi in self.resolutions():
            with self.subTest(dpi=dpi):
                self.driver.set_dpi(dpi)
                t = self.driver.text_height(dpi)
                app = self.launch(t=t)
                self.assertEqual(app.client_size(), tuple(scale(v, t) for v in CLIENT_SIZE),
                                 "client area at %d dpi, the window font measuring %d" % (dpi, t))
                image = app.grab()
                for lamp in LAMPS:
                    c = lamp.circle(t)
                    cx = c.left + c.width // 2
                    self.assertEqual(image.pixel(*lamp.samples(t)[0]), lamp.dark,
                                     "%s lamp's centre at %d dpi" % (lamp.name, dpi))
                    self.assertEqual(image.pixel(cx, c.top), BLACK,
                                     "%s lamp's top outline at %d dpi" % (lamp.name, dpi))
                    self.assertEqual(image.pixel(cx, c.top - 1), self.button_face,
                                     "above the %s lamp at %d dpi" % (lamp.name, dpi))
                # The buttons moved with the layout: each scaled centre hits
                # its own button.
                for button, lamp in [("赤", "red"), ("黄", "yellow"), ("青", "blue")]:
                    app.click_control(button)
                    self.assertSignal(app, lamp, what="after %s at %d dpi" % (button, dpi))
                app.click_control("閉じる")
                self.assertExitsCleanly(app, timeout=10,
                                        what="at %d dpi, the close button" % dpi)

    def test_close_glyph_grows_by_whole_pixels_at_192_dpi(self):
        """At 192 dpi the layout is twice as large, and so is the door on
        閉じる(C): the same picture with each pixel drawn as a 2x2 block,
        never blurred or thinned."""
        glyphs = {}
        for dpi in (96, 192):
            self.driver.set_dpi(dpi)
            t = self.driver.text_height(dpi)
            self.assertEqual(whole_factor(t), dpi // 96,
                             "the window font measures %d px at %d dpi" % (t, dpi))
            app = self.launch(t=t)
            # The picture is left of the caption, in the button's left half.
            # At 192 dpi the window is wider than the test screen and the
            # button reaches past its edge, so only what the screen shows
            # of that half is read.
            button = CONTROL["閉じる"].scaled(t).inset(3 * dpi // 48)
            area = app.on_screen(Rect(button.left, button.top, button.width // 2, button.height))
            image = app.grab(area)
            glyphs[dpi] = glyph_in(image, self.button_face)
            self.assertIsNotNone(glyphs[dpi], "no picture on 閉じる(C) at %d dpi" % dpi)
            self.assertLess(glyphs[dpi].left + glyphs[dpi].image.width, image.width,
                            "at %d dpi the picture runs into the screen's edge" % dpi)
        small, large = glyphs[96].image, glyphs[192].image
        self.assertEqual((large.width, large.height), (2 * small.width, 2 * small.height),
                         "the door's size at 192 dpi against 96 dpi")
        expected = enlarged(small, 2)
        self.assertEqual(large, expected, "the door at 192 dpi is not the 96-dpi one with each "
                         "pixel doubled; first differences (x, y, drawn, expected): %s"
                         % large.differing_pixels(expected))


    def test_captions_at_192_dpi_are_drawn_for_it_not_enlarged(self):
        """At 192 dpi each caption is twice as large as at 96 and drawn in
        a font of twice the size: not the 96-dpi picture with each pixel
        doubled, which is what a compositor that enlarges a window drawn
        for 96 dpi shows (blurred or blocky, never sharp)."""
        captions = {}
        for dpi in (96, 192):
            self.driver.set_dpi(dpi)
            t = self.driver.text_height(dpi)
            app = self.launch(t=t)
            captions[dpi] = {name: app.grab(CONTROL[name].inset(6).scaled(t))
                             for name in SHARP_CAPTIONS}
            app.kill()
        for name in SHARP_CAPTIONS:
            small, large = captions[96][name], captions[192][name]
            with self.subTest(caption=name):
                small_box, large_box = ink_box(small), ink_box(large)
                self.assertIsNotNone(small_box, "no caption %r at 96 dpi" % name)
                self.assertIsNotNone(large_box, "no caption %r at 192 dpi" % name)
                for what, a, b in (("width", small_box[2], large_box[2]),
                                   ("height", small_box[3], large_box[3])):
                    self.assertLessEqual(abs(b - 2 * a), 3, "the caption's %s at 192 dpi is %d, "
                                         "at 96 dpi %d" % (what, b, a))
                self.assertGreater(unequal_blocks(large, 2), 0,
                                   "at 192 dpi the caption is made of 2x2 blocks of one colour "
                                   "each: the 96-dpi picture enlarged")


# Captions of the controls that the test screen shows whole at 192 dpi.
SHARP_CAPTIONS = ("青", "リセット", "連続")


def ink_box(image):
    """(left, top, width, height) of the dark pixels of `image`, or None."""
    ink = image.ink()
    if not ink:
        return None
    xs = [x for x, _ in ink]
    ys = [y for _, y in ink]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def unequal_blocks(image, size):
    """How many of the `size` x `size` blocks that tile `image` from its
    top-left corner hold more than one colour."""
    count = 0
    for top in range(0, image.height - size + 1, size):
        for left in range(0, image.width - size + 1, size):
            block = {image.pixel(left + dx, top + dy) for dx in range(size) for dy in range(size)}
            count += len(block) > 1
    return count


def whole_factor(t):
    """The whole factor nearest to t / 12 (halves up), at least 1: how much
    a picture grows in a layout laid out for a font of t pixels."""
    return max(1, (2 * t + 12) // 24)


Glyph = collections.namedtuple("Glyph", "left image")


def glyph_in(image, face):
    """The picture at the left of a button's caption, cropped to what it
    draws: the first run of columns from the left that show anything but
    the button face, and the rows where they do, with the column it starts
    at. None if there is none."""
    def marked(x, y):
        return image.pixel(x, y) != face
    columns = [x for x in range(image.width) if any(marked(x, y) for y in range(image.height))]
    if not columns:
        return None
    left = right = columns[0]
    while right + 1 in columns:
        right += 1
    rows = [y for y in range(image.height) if any(marked(x, y) for x in range(left, right + 1))]
    return Glyph(left, image.crop(left, rows[0], right - left + 1, rows[-1] - rows[0] + 1))


def enlarged(image, factor):
    """`image` with each pixel repeated `factor` times across and down."""
    rows = []
    for y in range(image.height * factor):
        row = bytearray()
        for x in range(image.width):
            row += bytes(image.pixel(x, y // factor)) * factor
        rows.append(bytes(row))
    return Image(image.width * factor, image.height * factor, b"".join(rows))
