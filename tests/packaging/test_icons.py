#!/usr/bin/env python3
"""The generated icon files, read back by an outside reader (Pillow).

Each file must show the one picture of app/resources/mainicon.txt: the
theme's 32 x 32 PNG pixel for pixel, every other size scaled by whole
pixels (each pixel is the source pixel under its centre, either one where
the centre falls on the line between two), the Windows .ico as a 32 x 32,
4-bit, 16-colour icon whose mask makes the same pixels transparent.

Usage: test_icons.py PICTURE BUILD_DIR APP_ID
"""

import os
import struct
import sys
import unittest
from fractions import Fraction

from PIL import Image

# The 16 standard colours by their letters in the picture; '.' is a hole.
STANDARD = {
    "k": (0, 0, 0), "m": (128, 0, 0), "g": (0, 128, 0), "o": (128, 128, 0),
    "n": (0, 0, 128), "p": (128, 0, 128), "t": (0, 128, 128), "s": (192, 192, 192),
    "d": (128, 128, 128), "r": (255, 0, 0), "l": (0, 255, 0), "y": (255, 255, 0),
    "b": (0, 0, 255), "f": (255, 0, 255), "a": (0, 255, 255), "w": (255, 255, 255),
}
SIZES = (16, 24, 32, 48, 64, 128, 256)

PICTURE, BUILD, APP_ID = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)


def source_pixels():
    """The picture as RGBA tuples, holes as (0, 0, 0, 0)."""
    with open(PICTURE, encoding="utf-8") as f:
        rows = [line.rstrip("\n") for line in f if not line.startswith("#")]
    return [STANDARD[c] + (255,) if c != "." else (0, 0, 0, 0) for row in rows for c in row]


def visible(pixels):
    """Pixels with every fully transparent one reduced to (0, 0, 0, 0): a
    hole's colour is nobody's business."""
    return [p if p[3] else (0, 0, 0, 0) for p in pixels]


def first_difference(actual, expected, width):
    """None, or where and how two pixel lists first differ (a full diff of
    thousands of pixels helps nobody)."""
    if len(actual) != len(expected):
        return f"{len(actual)} pixels, expected {len(expected)}"
    for i, (a, e) in enumerate(zip(actual, expected)):
        if a != e:
            return f"pixel ({i % width}, {i // width}) is {a}, expected {e}"
    return None


def sources_under_centre(i, size):
    """The source rows (or columns) whose pixel lies under the centre of
    pixel i of a picture scaled from 32 to size: one, or two on a tie."""
    centre = (Fraction(i) + Fraction(1, 2)) * 32 / size
    below = int(centre)  # floor: centre is positive
    return [below - 1, below] if centre == below and below > 0 else [below]


def png_path(size):
    return os.path.join(BUILD, "icons", "hicolor", f"{size}x{size}", "apps", f"{APP_ID}.png")


class ThemePngs(unittest.TestCase):
    def test_32_is_the_picture(self):
        with Image.open(png_path(32)) as image:
            self.assertEqual(image.format, "PNG")
            self.assertEqual(image.size, (32, 32))
            self.assertIsNone(first_difference(visible(list(image.convert("RGBA").getdata())),
                                               source_pixels(), 32))

    def test_each_size_is_a_nearest_neighbour_scaling(self):
        source = source_pixels()
        allowed = {c + (255,) for c in STANDARD.values()} | {(0, 0, 0, 0)}
        for size in SIZES:
            with self.subTest(size=size), Image.open(png_path(size)) as image:
                self.assertEqual(image.format, "PNG")
                self.assertEqual(image.size, (size, size))
                pixels = visible(list(image.convert("RGBA").getdata()))
                # Crisp: no colour outside the 16, no partial transparency.
                self.assertLessEqual(set(pixels), allowed)
                for y in range(size):
                    for x in range(size):
                        candidates = {source[sy * 32 + sx] for sy in sources_under_centre(y, size)
                                      for sx in sources_under_centre(x, size)}
                        self.assertIn(pixels[y * size + x], candidates, f"pixel ({x}, {y})")


class WindowsIcon(unittest.TestCase):
    def test_one_32x32_image_in_16_colours_with_its_mask(self):
        path = os.path.join(BUILD, "icons", "mainicon.ico")
        with open(path, "rb") as f:
            data = f.read()
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 1))
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
        self.assertEqual((width, height, colours, planes, bits), (32, 32, 16, 1, 4))
        self.assertEqual(offset + size, len(data))
        header_size, bmp_w, bmp_h, _, bmp_bits = struct.unpack_from("<IiiHH", data, offset)
        # The bitmap's height counts the colour bits and the AND mask.
        self.assertEqual((header_size, bmp_w, bmp_h, bmp_bits), (40, 32, 64, 4))
        with Image.open(path) as image:
            self.assertEqual(image.format, "ICO")
            self.assertEqual(image.size, (32, 32))
            self.assertIsNone(first_difference(visible(list(image.convert("RGBA").getdata())),
                                               source_pixels(), 32))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
