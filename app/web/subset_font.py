#!/usr/bin/env python3
"""Makes the page's web font: the proportional Japanese Gothic cut down to
the characters the program shows, with its licence beside it, and the
font's own metrics for the program (a script put in front of it).

The characters are every caption of the window's layout, the close button's
caption and the printable ASCII range (the numbers of the readout among
them). pyftsubset (fonttools) does the cutting; the result is renamed, as
the font's licence asks of a derived font, and written as WOFF2.
"""

import argparse
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from fontTools.ttLib import TTFont

FAMILY = "shingo Gothic"
POSTSCRIPT = "shingoGothic-Regular"
# Captions that the library sets itself rather than the layout.
LIBRARY_CAPTIONS = ["閉じる(C)"]


def characters(layout: Path) -> str:
    text = layout.read_text(encoding="utf-8")
    captions = re.findall(r'^\s*Caption\s*=\s*"(.*)"\s*$', text, flags=re.MULTILINE)
    chars = set("".join(captions + LIBRARY_CAPTIONS))
    chars.update(chr(c) for c in range(0x20, 0x7F))
    return "".join(sorted(chars))


def rename(font: TTFont) -> None:
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 4, 16, 18, 21):
            record.string = FAMILY
        elif record.nameID == 6:
            record.string = POSTSCRIPT
        elif record.nameID == 3:
            record.string = FAMILY + " (subset)"
        elif record.nameID == 2:
            record.string = "Regular"
        elif record.nameID == 17:
            record.string = "Regular"


def licence_text(copyright_file: Path, source: Path) -> str:
    lines = copyright_file.read_text(encoding="utf-8").splitlines()
    # The licence's own paragraph: "License: IPA-1" alone at the start of
    # a paragraph, then its text indented by one space.
    start = next(i for i, line in enumerate(lines)
                 if line.strip() == "License: IPA-1" and (i == 0 or not lines[i - 1].strip()))
    body = []
    for line in lines[start + 1:]:
        if not line.startswith(" "):
            break
        body.append("" if line.strip() == "." else line[1:])
    header = f"""shingo-gothic.woff2 is a Derived Program of IPAPGothic (IPA P Gothic,
{source.name} from Debian's fonts-ipafont-gothic package), made by cutting
the font down to the characters that the shingo program shows, with
fonttools' pyftsubset, and renaming it "{FAMILY}".

To replace the Derived Program with the Original Program: get IPAPGothic
(ipagp.ttf) from https://moji.or.jp/ipafont/ or from the
fonts-ipafont-gothic package, put it beside index.html and change the
@font-face rule in index.html to src: url("ipagp.ttf").

The Derived Program is licensed under the IPA Font License Agreement v1.0,
which follows in Japanese and in English.

"""
    return header + "\n".join(body).strip() + "\n"


def metrics_script(font: TTFont, chars: str) -> str:
    """The font's design line and advance widths, in font units, as the
    program's page-side script Module.shingoFontDesign.

    The program measures its captions with these rather than with the
    engine's reading of the font: engines differ (at 12 px Firefox takes
    the OS/2 winDescent, 401 units, where Chromium and WebKit take the
    horizontal header's 246), and the layout scales by the text height, so
    every engine would lay the window out differently. The horizontal
    header's ascender and descender are the line the desktop programs use
    too; for IPAPGothic they add up to one em. The font has no kerning
    (no GPOS or kern table), so a text's width is the sum of its
    characters' advances, as the engines draw it."""
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    advances = {}
    for c in chars:
        glyph = cmap.get(ord(c))
        if glyph is not None:
            advances[str(ord(c))] = hmtx[glyph][0]
    design = {
        "unitsPerEm": font["head"].unitsPerEm,
        "ascender": font["hhea"].ascent,
        "descender": -font["hhea"].descent,
        "advances": advances,
    }
    return ("// Made by app/web/subset_font.py from the page's web font: its own\n"
            "// metrics, so that every engine lays the window out alike.\n"
            "Module.shingoFontDesign = " + json.dumps(design, sort_keys=True) + ";\n")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--layout", type=Path, required=True)
    parser.add_argument("--font", type=Path, required=True)
    parser.add_argument("--copyright", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True, help="the .woff2 to write")
    parser.add_argument("--licence", type=Path, required=True)
    parser.add_argument("--metrics", type=Path, required=True, help="the metrics script to write")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        text_file = Path(tmp) / "characters.txt"
        chars = characters(args.layout)
        text_file.write_text(chars, encoding="utf-8")
        cut = Path(tmp) / "cut.ttf"
        # The subsetter through the interpreter that runs us: Debian's
        # python3-fonttools has the module, while the pyftsubset command
        # comes in another package that a machine may lack.
        subprocess.run(
            [sys.executable, "-m", "fontTools.subset", str(args.font), f"--text-file={text_file}", f"--output-file={cut}",
             "--layout-features=*", "--desubroutinize"],
            check=True)
        font = TTFont(cut)
        args.metrics.parent.mkdir(parents=True, exist_ok=True)
        args.metrics.write_text(metrics_script(font, chars), encoding="utf-8")
        rename(font)
        font.flavor = "woff2"
        args.out.parent.mkdir(parents=True, exist_ok=True)
        font.save(args.out)
    args.licence.write_text(licence_text(args.copyright, args.font), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
