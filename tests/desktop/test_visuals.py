"""Captions are readable on every kind of screen an X server offers: 8-bit
PseudoColor (colours from a colormap), 15- and 16-bit and 24-bit TrueColor.

Each depth gets an X server of its own, without a window manager: the
window's pixels are read straight from it and turned into colours through
the screen's colormap, whatever the visual."""

import os
import subprocess
import tempfile
import time
import unittest

import private_desktop

import Xlib.error
from Xlib import X, display as xdisplay

from harness import CONTROL, binary_path, hollow_boxes, only, wait_for

# Buttons whose captions are checked; the face inside the bevel and focus
# frame (4 px in) holds the caption on the light button face.
CAPTIONED = ["リセット", "青", "連続", "自動：開始", "閉じる"]


class PrivateServer:
    """An X server of the given depth and no window manager, with a
    connection of our own to it."""

    def __init__(self, depth):
        self._work = tempfile.TemporaryDirectory()
        self.server = private_desktop.XServer(self._work.name, "800x600x%d" % depth).start()
        self.name = self.server.name
        self.x = xdisplay.Display(self.name)

    def close(self):
        try:
            self.x.close()
        finally:
            self.server.close()
            self._work.cleanup()


def top_level(x, title, pid):
    """The top-level window titled `title` that process `pid` owns (by its
    _NET_WM_PID), or None: with no window manager, the program's windows
    are the root's own children."""
    pid_atom = x.intern_atom("_NET_WM_PID")
    for w in x.screen().root.query_tree().children:
        try:
            owner = w.get_full_property(pid_atom, X.AnyPropertyType)
            if owner is None or not len(owner.value) or owner.value[0] != pid:
                continue
            if w.get_wm_name() == title:
                return w
        except Exception:  # a window that vanished meanwhile
            pass
    return None


def window_rgb(x, window):
    """The window's pixels as rows of (r, g, b), through the colormap."""
    g = window.get_geometry()
    reply = window.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    fmt = next(f for f in x.display.info.pixmap_formats if f.depth == reply.depth)
    bpp, pad = fmt.bits_per_pixel, fmt.scanline_pad
    stride = ((g.width * bpp + pad - 1) // pad) * pad // 8
    step = bpp // 8
    lsb = x.display.info.image_byte_order == X.LSBFirst
    data = reply.data
    rows = []
    for y in range(g.height):
        row = data[y * stride:y * stride + g.width * step]
        rows.append([int.from_bytes(row[i:i + step], "little" if lsb else "big")
                     for i in range(0, len(row), step)])
    visual_id = window.get_attributes().visual
    visual = next(v for d in x.screen().allowed_depths for v in d.visuals
                  if v.visual_id == visual_id)
    values = sorted({v for row in rows for v in row})
    if visual.visual_class == X.TrueColor:
        # Colour values are in the pixel itself, a field per channel.
        def channel(value, mask):
            shift = (mask & -mask).bit_length() - 1
            top = mask >> shift
            return ((value & mask) >> shift) * 255 // top
        lut = {v: (channel(v, visual.red_mask), channel(v, visual.green_mask),
                   channel(v, visual.blue_mask)) for v in values}
    else:
        colours = x.screen().default_colormap.query_colors(values)
        lut = {v: (c.red >> 8, c.green >> 8, c.blue >> 8) for v, c in zip(values, colours)}
    return [[lut[v] for v in row] for row in rows]


def caption_ink(rgb, rect):
    """The dark pixels (every channel below 100) of the face inside the
    bevel and focus frame (4 px in), as (x, y) in the face, and how many
    pixels the face has."""
    inner = rect.inset(4)
    ink = {(x - inner.left, y - inner.top)
           for y in range(inner.top, inner.bottom) for x in range(inner.left, inner.right)
           if all(c < 100 for c in rgb[y][x])}
    return ink, inner.width * inner.height


# Every kind of screen an X server offers, by its depth.
DEPTHS = [(8, "PseudoColor"), (15, "TrueColor"), (16, "TrueColor"), (24, "TrueColor")]


@only("x11")  # the depths and visuals of an X server
class Visuals(unittest.TestCase):

    def test_captions_are_readable_at_every_depth(self):
        for depth, kind in DEPTHS:
            with self.subTest(depth=depth, visual=kind):
                self.check_depth(depth)

    def check_depth(self, depth):
        server = PrivateServer(depth)
        self.addCleanup(server.close)
        log = tempfile.TemporaryFile()
        self.addCleanup(log.close)
        env = dict(os.environ, DISPLAY=server.name, NO_AT_BRIDGE="1")
        proc = subprocess.Popen([binary_path()], env=env, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT)

        def stop():
            if proc.poll() is None:
                proc.kill()
            proc.wait(5)
        self.addCleanup(stop)
        window = wait_for(lambda: proc.poll() is None and top_level(server.x, "Form1",
                                                                     proc.pid), 10)
        if not window:
            log.seek(0)
            self.fail("no window at depth %d; status %s, output:\n%s"
                      % (depth, proc.poll(), log.read().decode("utf-8", "replace")))
        # Painted and settled: the same non-uniform picture twice in a row.
        last = [None]

        def settled():
            try:
                now = window_rgb(server.x, window)
            except Xlib.error.BadMatch:
                # Listed already but not yet mapped: nothing to read.
                time.sleep(0.01)
                return False
            same = now == last[0] and len({p for row in now for p in row}) > 4
            last[0] = now
            if not same:
                time.sleep(0.1)
            return same
        self.assertTrue(wait_for(settled, 10, interval=0), "the window never settled")
        rgb = last[0]
        for name in CAPTIONED:
            with self.subTest(depth=depth, caption=name):
                ink, face = caption_ink(rgb, CONTROL[name])
                fraction = len(ink) / face
                # Black strokes on the light face: a few per cent of the
                # face is ink. A caption drawn as a box is mostly dark; one
                # not drawn at all has none; one drawn as the empty boxes of
                # missing glyphs has the outlines and nothing inside.
                self.assertGreater(fraction, 0.03, "no caption on %s" % name)
                self.assertLess(fraction, 0.30, "the caption on %s is a dark block (%.0f%% of "
                                "its face is dark)" % (name, fraction * 100))
                self.assertEqual(hollow_boxes(ink), [], "the caption on %s shows empty boxes "
                                 "where glyphs should be" % name)
        self.assertIsNone(proc.poll(), "the program ended")
