"""The layout scaled to Wine's logical resolution (LogPixels), each run
measuring its window font as the program's scaling rule says."""

from harness import BLACK, LAMPS
from windesk import BUTTON_FACE, WineCase, client_size


class Scaling(WineCase):

    def tearDown(self):
        super().tearDown()
        self.ctx.prefix.set_dpi(96)

    def test_layout_follows_the_logical_resolution(self):
        for dpi in (120, 96):
            with self.subTest(dpi=dpi):
                self.ctx.prefix.set_dpi(dpi)
                t = self.ctx.text_height(dpi)
                app = self.launch(t=t)
                self.assertEqual(app.client_size(), client_size(t),
                                 "client area at %d dpi, the window font measuring %d" % (dpi, t))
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
                for button, lamp in [("赤", "red"), ("黄", "yellow"), ("青", "blue")]:
                    app.click_control(button)
                    self.assertSignal(app, lamp, what="after %s at %d dpi" % (button, dpi))
                app.click_control("閉じる")
                self.assertExitsCleanly(app, timeout=10, what="at %d dpi, the close button" % dpi)
