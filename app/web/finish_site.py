#!/usr/bin/env python3
"""Finishes the browser build's folder once everything in it is built.

In the folder given by --site it writes:
  icons/shingo-N.png  the program's icon at the sizes of the web app manifest,
                      copied from the icon theme's PNGs (--icon-dir)
  shingo.webmanifest  the manifest that lets a browser install the page
  sw.js               the service worker (--service-worker, a template) with
                      this build's version and the list of its files
  NAME.br, NAME.gz    every file that compresses, precompressed with brotli
                      and gzip at their strongest, for a server that sends
                      them by Accept-Encoding (tools/web-serve.py does)
The version is a hash of every file the worker keeps, so a new build is a
new worker, and an unchanged one is byte for byte the same.
"""

import argparse
import gzip
import hashlib
import json
import shutil
import sys
from pathlib import Path

import brotli

MANIFEST_ICON_SIZES = (48, 128, 256)
# What the page needs, offline as online, besides its icons.
PAGE_FILES = ("index.html", "loader.js", "shingo.js", "shingo.wasm", "shingo-gothic.woff2",
              "shingo-gothic-LICENSE.txt", "shingo.webmanifest")
COMPRESSIBLE = (".html", ".js", ".wasm", ".txt", ".webmanifest")
FACE = "#d4d0c8"


def copy_icons(icon_dir: Path, name: str, site: Path) -> list[str]:
    files = []
    (site / "icons").mkdir(exist_ok=True)
    for size in MANIFEST_ICON_SIZES:
        source = icon_dir / f"{size}x{size}" / "apps" / f"{name}.png"
        relative = f"icons/shingo-{size}.png"
        shutil.copyfile(source, site / relative)
        files.append(relative)
    return files


def write_manifest(site: Path, icons: list[str]) -> None:
    manifest = {
        "name": "shingo",
        "short_name": "shingo",
        "description": "三灯の信号機 (a three-lamp traffic signal)",
        "lang": "ja",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "background_color": FACE,
        "theme_color": FACE,
        "icons": [{"src": icon, "sizes": f"{size}x{size}", "type": "image/png"}
                  for icon, size in zip(icons, MANIFEST_ICON_SIZES)],
    }
    (site / "shingo.webmanifest").write_text(json.dumps(manifest, ensure_ascii=False, indent=2) + "\n",
                                             encoding="utf-8")


def write_service_worker(template: Path, site: Path, files: list[str]) -> None:
    digest = hashlib.sha256()
    for file in files:
        digest.update(file.encode() + b"\0" + (site / file).read_bytes())
    text = template.read_text(encoding="utf-8")
    text = text.replace("'@VERSION@'", json.dumps(digest.hexdigest()[:16]))
    text = text.replace("@FILES@", json.dumps(files))
    (site / "sw.js").write_text(text, encoding="utf-8")


def precompress(site: Path) -> None:
    for path in sorted(site.rglob("*")):
        if not path.is_file() or path.suffix not in COMPRESSIBLE:
            continue
        data = path.read_bytes()
        Path(str(path) + ".br").write_bytes(brotli.compress(data, quality=11))
        # mtime 0: the same input gives the same bytes.
        Path(str(path) + ".gz").write_bytes(gzip.compress(data, compresslevel=9, mtime=0))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", type=Path, required=True)
    parser.add_argument("--icon-dir", type=Path, required=True, help="the icon theme's folder (hicolor)")
    parser.add_argument("--icon-name", required=True)
    parser.add_argument("--service-worker", type=Path, required=True)
    parser.add_argument("--stamp", type=Path, required=True)
    args = parser.parse_args()
    for stale in list(args.site.rglob("*.br")) + list(args.site.rglob("*.gz")):
        stale.unlink()
    icons = copy_icons(args.icon_dir, args.icon_name, args.site)
    write_manifest(args.site, icons)
    files = list(PAGE_FILES) + icons
    missing = [file for file in files if not (args.site / file).is_file()]
    if missing:
        print("finish_site: missing " + ", ".join(missing), file=sys.stderr)
        return 1
    write_service_worker(args.service_worker, args.site, files)
    precompress(args.site)
    args.stamp.write_text("\n".join(files) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
