#!/usr/bin/env python3
"""Makes the page's web font: the proportional Japanese Gothic cut down to
the characters the program shows, with its licence beside it.

The characters are every caption of the window's layout, the close button's
caption and the printable ASCII range (the numbers of the readout among
them). pyftsubset (fonttools) does the cutting; the result is renamed, as
the font's licence asks of a derived font, and written as WOFF2.
"""

import argparse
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


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--layout", type=Path, required=True)
    parser.add_argument("--font", type=Path, required=True)
    parser.add_argument("--copyright", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True, help="the .woff2 to write")
    parser.add_argument("--licence", type=Path, required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        text_file = Path(tmp) / "characters.txt"
        text_file.write_text(characters(args.layout), encoding="utf-8")
        cut = Path(tmp) / "cut.ttf"
        # The subsetter through the interpreter that runs us: Debian's
        # python3-fonttools has the module, while the pyftsubset command
        # comes in another package that a machine may lack.
        subprocess.run(
            [sys.executable, "-m", "fontTools.subset", str(args.font), f"--text-file={text_file}", f"--output-file={cut}",
             "--layout-features=*", "--desubroutinize"],
            check=True)
        font = TTFont(cut)
        rename(font)
        font.flavor = "woff2"
        args.out.parent.mkdir(parents=True, exist_ok=True)
        font.save(args.out)
    args.licence.write_text(licence_text(args.copyright, args.font), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
