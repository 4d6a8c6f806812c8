"""The taskbar button under Wine: the application's own window stands for
the program there, with the application title and the icon MAINICON;
minimising the main window minimises the whole application to it, and its
Close ends the program."""

import os
import struct
import subprocess
import sys
import tempfile

from harness import wait_for
from windesk import APPLICATION_TITLE, WineCase, context

ICONIC = 3
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RESOURCES = os.path.join(TOP, "app", "resources")


def main_icon(program, folder):
    """The .ico the program was built with: the one beside it in its build
    folder, or else one made now from the same picture by the same
    generator, so the comparison never goes without an icon to compare."""
    beside = os.path.join(os.path.dirname(program), "icons", "mainicon.ico")
    if os.path.isfile(beside):
        return beside
    made = os.path.join(folder, "mainicon.ico")
    subprocess.run([sys.executable, os.path.join(RESOURCES, "generate_icons.py"),
                    os.path.join(RESOURCES, "mainicon.txt"), "--ico", made],
                   check=True, capture_output=True, timeout=60)
    return made


def ico_argb(path):
    """The 32 x 32 image of a one-image, 16-colour .ico as 0xAARRGGBB
    values, rows top to bottom: opaque where the mask is clear."""
    with open(path, "rb") as f:
        data = f.read()
    _, _, count = struct.unpack_from("<HHH", data)
    width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    header = struct.unpack_from("<IiiHH", data, offset)
    if count != 1 or (width, height) != (32, 32) or header[4] != 4:
        raise AssertionError("%s is not one 32x32 image in 16 colours" % path)
    palette_at = offset + header[0]
    palette = [struct.unpack_from("<BBBB", data, palette_at + 4 * i) for i in range(16)]
    pixels_at = palette_at + 64
    mask_at = pixels_at + 32 * 16
    image = []
    for row in range(32):
        source = 31 - row  # bottom-up rows
        for x in range(32):
            byte = data[pixels_at + source * 16 + x // 2]
            index = byte >> 4 if x % 2 == 0 else byte & 0x0F
            mask = data[mask_at + source * 4 + x // 8] >> (7 - x % 8) & 1
            b, g, r, _ = palette[index]
            image.append(0 if mask else 0xFF000000 | r << 16 | g << 8 | b)
    return image


def net_wm_icons(x, window):
    """{(width, height): [ARGB...]} from _NET_WM_ICON."""
    value = x.prop(window, "_NET_WM_ICON")
    icons = {}
    i = 0
    while value is not None and i + 2 <= len(value):
        w, h = value[i], value[i + 1]
        icons[(w, h)] = list(value[i + 2:i + 2 + w * h])
        i += 2 + w * h
    return icons


class Taskbar(WineCase):

    def test_one_taskbar_entry_with_the_title_and_the_icon(self):
        app = self.launch()
        button = app.taskbar_button()
        listed = [self.x.title(w) for w in app.windows()
                  if "_NET_WM_STATE_SKIP_TASKBAR" not in self.x.net_wm_state(w)]
        self.assertEqual(listed, [APPLICATION_TITLE], "the program's windows a taskbar lists")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.x.net_wm_state(app.window),
                      "the main window would stand on the taskbar beside the application")
        icons = net_wm_icons(self.x, button)
        self.assertIn((32, 32), icons, "the taskbar button's icons: %s" % sorted(icons))
        with tempfile.TemporaryDirectory() as folder:
            expected = ico_argb(main_icon(context().program, folder))
        shown = icons[(32, 32)]
        wrong = [(i % 32, i // 32, "%08x" % shown[i], "%08x" % expected[i]) for i in range(1024)
                 if (shown[i] >> 24 == 0) != (expected[i] >> 24 == 0)
                 or (expected[i] >> 24 and shown[i] & 0xFFFFFF != expected[i] & 0xFFFFFF)]
        self.assertEqual(wrong[:5], [], "the taskbar icon differs from MAINICON at %d pixels "
                         "(x, y, shown, expected)" % len(wrong))

    def test_minimising_takes_the_whole_application_to_its_button_and_back(self):
        app = self.launch()
        app.keys("Tab")  # the focus on 黄, to see that it comes back there
        app.settle()
        self.x.iconify(app.window)
        button = app.taskbar_button()
        self.assertTrue(wait_for(lambda: not self.x.viewable(app.window), 5),
                        "the main window is still on screen")
        self.assertTrue(wait_for(lambda: self.x.wm_state(button) == ICONIC, 5),
                        "the application is not minimised to its button (WM_STATE %s)"
                        % self.x.wm_state(button))
        self.assertIsNone(app.proc.poll(), "the program ended when minimised")
        app.restore_from_taskbar()
        self.assertTrue(wait_for(lambda: self.x.viewable(app.window), 5),
                        "the main window did not come back")
        app.ensure_input_focus()
        app.settle()
        app.keys("space")
        self.assertSignal(app, "yellow", what="Space after restoring (the focus was on 黄)")
        app.keys("c")
        self.assertExitsCleanly(app, timeout=10)

    def test_the_taskbar_buttons_close_ends_the_program(self):
        app = self.launch()
        app.click_control("赤")
        self.assertSignal(app, "red")
        self.x.request_close(app.taskbar_button())
        self.assertExitsCleanly(app, timeout=10, what="after the taskbar's Close, the program")
