"""The layout scaled to the screen's logical resolution (Xft.dpi)."""

from harness import only, BLACK, BUTTON_FACE, LAMPS, DesktopCase

# Xft.dpi, the window font's height there (the Japanese Gothic installed for
# the tests has a line height equal to its em height, so the measured text
# height is the font height), and the client size that follows.
RESOLUTIONS = [
    (96, 12, (692, 249)),
    (120, 15, (865, 311)),
]


@only("x11")
class Scaling(DesktopCase):

    def tearDown(self):
        super().tearDown()
        self.x.set_resources(None)

    def test_layout_follows_the_screen_resolution(self):
        for dpi, t, size in RESOLUTIONS:
            with self.subTest(dpi=dpi):
                self.x.set_resources("Xft.dpi:\t%d\n" % dpi)
                app = self.launch(t=t)
                self.assertEqual(app.client_size(), size, "client area at %d dpi" % dpi)
                image = app.grab()
                for lamp in LAMPS:
                    c = lamp.circle(t)
                    cx = c.left + c.width // 2
                    self.assertEqual(image.pixel(*lamp.samples(t)[0]), lamp.dark,
                                     "%s lamp's centre at %d dpi" % (lamp.name, dpi))
                    self.assertEqual(image.pixel(cx, c.top), BLACK,
                                     "%s lamp's top outline at %d dpi" % (lamp.name, dpi))
                    self.assertEqual(image.pixel(cx, c.top - 1), BUTTON_FACE,
                                     "above the %s lamp at %d dpi" % (lamp.name, dpi))
                # The buttons moved with the layout: each scaled centre hits
                # its own button.
                for button, lamp in [("赤", "red"), ("黄", "yellow"), ("青", "blue")]:
                    app.click_control(button)
                    self.assertSignal(app, lamp, what="after %s at %d dpi" % (button, dpi))
                app.click_control("閉じる")
                self.assertExitsCleanly(app, what="at %d dpi, the close button" % dpi)
