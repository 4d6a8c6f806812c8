"""The window the unit tests read is the window the desktop shows: the
headless backend's picture of the signal window (tests/unit/HeadlessView.cpp:
the pixel canvas, text in the system's fonts) equals the real program's
client area on X11 pixel for pixel, in the first view and after the user
clicks a lamp button, moves the focus by keys and pages the scroll bar.

Both read the same fontconfig configuration; Xft would also read X
resources (Xft.antialias, Xft.rgba, ...) and the server's subpixel order,
which the suite's private server does not set."""

import os
import subprocess
import tempfile

from harness import CONTROL, DesktopCase, Image, binary_path, only


def headless_view_path():
    """The tool beside the program under test, in the same build tree."""
    return os.path.join(os.path.dirname(binary_path()), "tests", "unit", "headless_view")


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("%s is not an 8-bit binary PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    return Image(width, height, fields[4][:width * height * 3])


@only("x11")
class SamePixels(DesktopCase):

    def headless(self, *actions):
        tool = headless_view_path()
        self.assertTrue(os.path.isfile(tool), "no %s (build it first)" % tool)
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "view.ppm")
            subprocess.run([tool, out, *actions], check=True, timeout=60)
            return read_ppm(out)

    def assertSame(self, screen, actions, what):
        expected = self.headless(*actions)
        self.assertEqual((screen.width, screen.height), (expected.width, expected.height), what)
        self.assertTrue(screen == expected, "%s: the screen differs from the headless picture at "
                        "(x, y, screen, headless) %s" % (what, screen.differing_pixels(expected, 8)))

    def launched(self):
        if self.t != 12:
            self.fail("the window font measures %d here, not 12: the layouts differ" % self.t)
        return self.launch()

    def test_first_view(self):
        app = self.launched()
        self.assertSame(app.settle(), [], "the first view")

    def test_after_a_lamp_button_is_clicked(self):
        app = self.launched()
        x, y = CONTROL["赤"].centre
        app.click(x, y)
        self.assertEqual(app.wait_signal("red"), "red")
        self.assertSame(app.settle(), ["click:%d,%d" % (x, y)], "after 赤 was clicked")

    def test_after_the_focus_moves_by_keys(self):
        app = self.launched()
        first = app.settle()
        app.keys(*["Tab"] * 7)  # 青 → 自動：開始
        self.assertIsNotNone(app.changes_within(first, 2.0), "Tab changed nothing")
        self.assertSame(app.settle(), ["tab"] * 7, "with the focus on 自動：開始")

    def test_after_the_scroll_bar_pages(self):
        app = self.launched()
        bar = CONTROL["scroll bar"]
        x, y = bar.left + 60, bar.top + bar.height // 2  # the track, left of the thumb
        app.click(x, y)
        self.assertSame(app.settle(), ["click:%d,%d" % (x, y)], "after a page of the scroll bar")
