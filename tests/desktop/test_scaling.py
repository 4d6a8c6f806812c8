"""The layout scaled to the logical resolution (Xft.dpi on X11, LogPixels
under Wine), each run laid out for the window font's height there."""

import collections

from harness import BLACK, CLIENT_SIZE, CONTROL, LAMPS, DesktopCase, Image, Rect, scale


class Scaling(DesktopCase):

    def tearDown(self):
        super().tearDown()
        self.driver.set_dpi(96)

    def test_layout_follows_the_logical_resolution(self):
        # At 144 dpi the X11 font measures 18, and products of the scaling
        # rule land on halves (the client height 249 x 18 / 12 = 373.5, the
        # blue lamp's bottom 193.5), which round away from zero.
        for dpi in (120, 144, 96) if self.platform == "x11" else (120, 96):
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
