#!/usr/bin/env python3
"""Turns the one picture of the application icon into every file that shows it.

From app/resources/mainicon.txt (32 x 32, the 16 standard colours, one letter
a pixel) it writes:
  --cpp FILE     the C++ image the program links and sets as its window icon
  --png-dir DIR  DIR/NxN/apps/ID.png for each size of the desktop's icon theme,
                 scaled by whole pixels (nearest neighbour) so edges stay crisp
  --ico FILE     the Windows icon: 32 x 32, 4 bits a pixel, 16 colours, with
                 its AND mask for the transparent pixels
Only the Python standard library is used, so the build needs nothing else.
"""

import argparse
import os
import struct
import sys
import zlib

SIZE = 32

# The 16 standard colours in the order of the classic 16-colour palette, so a
# pixel's index in this list is its index in the Windows icon. RGB values.
PALETTE = [
    ("k", (0x00, 0x00, 0x00)),  # black
    ("m", (0x80, 0x00, 0x00)),  # maroon
    ("g", (0x00, 0x80, 0x00)),  # green
    ("o", (0x80, 0x80, 0x00)),  # olive
    ("n", (0x00, 0x00, 0x80)),  # navy
    ("p", (0x80, 0x00, 0x80)),  # purple
    ("t", (0x00, 0x80, 0x80)),  # teal
    ("s", (0xC0, 0xC0, 0xC0)),  # silver
    ("d", (0x80, 0x80, 0x80)),  # grey
    ("r", (0xFF, 0x00, 0x00)),  # red
    ("l", (0x00, 0xFF, 0x00)),  # lime
    ("y", (0xFF, 0xFF, 0x00)),  # yellow
    ("b", (0x00, 0x00, 0xFF)),  # blue
    ("f", (0xFF, 0x00, 0xFF)),  # fuchsia
    ("a", (0x00, 0xFF, 0xFF)),  # aqua
    ("w", (0xFF, 0xFF, 0xFF)),  # white
]
TRANSPARENT = "."
INDEX = {letter: i for i, (letter, _) in enumerate(PALETTE)}

# The sizes that menus, docks and launchers ask the icon theme for.
PNG_SIZES = (16, 24, 32, 48, 64, 128, 256)


class PictureError(Exception):
    pass


def read_picture(path):
    """The picture as SIZE rows of SIZE letters; every fault names its line."""
    rows = []
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, start=1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            if len(line) != SIZE:
                raise PictureError(f"{path}:{number}: a row needs {SIZE} pixels, found {len(line)}")
            for column, letter in enumerate(line, start=1):
                if letter != TRANSPARENT and letter not in INDEX:
                    raise PictureError(f"{path}:{number}:{column}: '{letter}' is no palette letter")
            rows.append(line)
    if len(rows) != SIZE:
        raise PictureError(f"{path}: the picture needs {SIZE} rows, found {len(rows)}")
    return rows


def argb(letter):
    """A pixel as the library's 0xAARRGGBB; transparent is all zero."""
    if letter == TRANSPARENT:
        return 0
    r, g, b = PALETTE[INDEX[letter]][1]
    return 0xFF000000 | r << 16 | g << 8 | b


def scaled(rows, size):
    """Nearest-neighbour scaling: each pixel of the result takes the one
    source pixel under its centre, so no colour is ever mixed."""
    def source(i):
        return (2 * i + 1) * SIZE // (2 * size)
    return ["".join(rows[source(y)][source(x)] for x in range(size)) for y in range(size)]


def png(rows):
    """An 8-bit RGBA PNG of the rows."""
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        for letter in row:
            value = argb(letter)
            raw += bytes(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, value >> 24))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico(rows):
    """A one-image .ico: the BMP header, the 16-colour palette, the colour
    bits (4 a pixel) and the AND mask (1 = transparent), both bottom-up."""
    colour_bits = bytearray()
    mask_bits = bytearray()
    for row in reversed(rows):
        for x in range(0, SIZE, 2):
            high, low = (INDEX.get(row[x + i], 0) for i in (0, 1))
            colour_bits.append(high << 4 | low)
        mask = 0
        for letter in row:
            mask = mask << 1 | (letter == TRANSPARENT)
        mask_bits += mask.to_bytes(SIZE // 8, "big")  # 32 bits: rows already 4-byte aligned
    palette = b"".join(bytes((b, g, r, 0)) for _, (r, g, b) in PALETTE)
    bitmap = (struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                          len(colour_bits) + len(mask_bits), 0, 0, len(PALETTE), 0) +
              palette + bytes(colour_bits) + bytes(mask_bits))
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, len(PALETTE), 0, 1, 4, len(bitmap), 6 + 16)
    return directory + entry + bitmap


def cpp(rows, source_name):
    pixels = [argb(letter) for row in rows for letter in row]
    lines = []
    for start in range(0, len(pixels), 8):
        lines.append("    " + ", ".join(f"0x{p:08X}u" for p in pixels[start:start + 8]) + ",")
    body = "\n".join(lines)
    return f"""// Generated from {source_name} by generate_icons.py; edit the picture, not this file.
#include "app/MainIcon.h"

#include <array>
#include <cstdint>

namespace {{

constexpr std::array<std::uint32_t, {SIZE * SIZE}> kPixels{{
{body}
}};

}}  // namespace

const classlib::platform::Image& MainIcon() {{
    static const classlib::platform::Image icon{{{SIZE}, {SIZE}, {{kPixels.begin(), kPixels.end()}}}};
    return icon;
}}
"""


def write(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(path, "wb") as target:
        target.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("picture")
    parser.add_argument("--cpp")
    parser.add_argument("--png-dir")
    parser.add_argument("--name", help="the icon's name in the theme (the application id)")
    parser.add_argument("--ico")
    args = parser.parse_args()
    if args.png_dir and not args.name:
        parser.error("--png-dir needs --name")
    try:
        rows = read_picture(args.picture)
    except (OSError, PictureError) as error:
        print(f"generate_icons.py: {error}", file=sys.stderr)
        return 1
    if args.cpp:
        write(args.cpp, cpp(rows, os.path.basename(args.picture)))
    if args.png_dir:
        for size in PNG_SIZES:
            write(os.path.join(args.png_dir, f"{size}x{size}", "apps", f"{args.name}.png"),
                             png(scaled(rows, size)))
    if args.ico:
        write(args.ico, ico(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
