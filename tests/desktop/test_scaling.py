"""The layout scaled to the logical resolution (Xft.dpi on X11, LogPixels
under Wine), each run laid out for the window font's height there."""

from harness import BLACK, CLIENT_SIZE, LAMPS, DesktopCase, scale


class Scaling(DesktopCase):

    def tearDown(self):
        super().tearDown()
        self.driver.set_dpi(96)

    def test_layout_follows_the_logical_resolution(self):
        for dpi in (120, 96):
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
