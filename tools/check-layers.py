#!/usr/bin/env python3
"""Checks that every #include in the program's sources follows the layers.

The component library is a straight line of layers, each folder in one of
them; a file may include its own folder and the layers below it, never a
layer above it nor a neighbour in its own layer:

    platform <- core <- graphics, resources <- controls, nonvisual <- forms
             <- accessibility, layout <- signal <- app

The backends implement platform/ beside the line: a backend may include
platform/, core/, backends/common/, backends/pixels/ (the software
rasteriser) and its own folder, and nothing above
the line reaches into a backend (the build picks one when it links). On
Linux the build links backends/desktop, which picks X11 or Wayland when the
program starts: it alone names the two desktops' backends.

Usage: check-layers.py [SOURCE_ROOT]   (default: the repository holding this
script). Prints each violation as file:line and exits with status 1 if there
is any.
"""

from __future__ import annotations

import re
import sys
from dataclasses import dataclass
from pathlib import Path

# Bottom first. Folders in one tuple are neighbours: neither includes the other.
LAYERS: tuple[tuple[str, ...], ...] = (
    ("classlib/platform",),
    ("classlib/core",),
    ("classlib/graphics", "classlib/resources"),
    ("classlib/controls", "classlib/nonvisual"),
    ("classlib/forms",),
    ("classlib/accessibility", "classlib/layout"),
    ("signal",),
    ("app",),
)
BACKENDS = "classlib/backends"
# What every backend may use besides its own folder: what all of them
# compute alike, and the software rasteriser that those showing a picture
# of their own draw with.
BACKEND_BASE = ("classlib/platform", "classlib/core", f"{BACKENDS}/common", f"{BACKENDS}/pixels")
# What the Linux desktops share (the loop, timers, signals, keysyms, the
# accessibility bridge's program side) is theirs alone: the backends that
# draw on an X or Wayland display.
LINUX_SHARED = f"{BACKENDS}/linux"
LINUX_DESKTOPS = (f"{BACKENDS}/xlib", f"{BACKENDS}/wayland")
# The Linux program's choice between them, made when it starts.
DESKTOP_CHOICE = f"{BACKENDS}/desktop"
SOURCE_SUFFIXES = (".h", ".cpp", ".cpp.in", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


@dataclass(frozen=True)
class Violation:
    file: str
    line: int
    included: str
    reason: str

    def __str__(self) -> str:
        return f"{self.file}:{self.line}: includes {self.included}: {self.reason}"


def folder_of(path: str) -> str | None:
    """The layer folder (or backend folder) that a repository path lies in."""
    if path.startswith(BACKENDS + "/"):
        parts = path.split("/")
        return "/".join(parts[:3]) if len(parts) > 3 else None
    for layer in LAYERS:
        for folder in layer:
            if path.startswith(folder + "/"):
                return folder
    return None


def rank_of(folder: str) -> int | None:
    for rank, layer in enumerate(LAYERS):
        if folder in layer:
            return rank
    return None


def judge(source_folder: str, included: str) -> str | None:
    """Why `source_folder` may not include `included`, or None if it may."""
    target = folder_of(included)
    if target is None:
        return "not in any layer (project headers are named from the repository root)"
    if target == source_folder:
        return None
    if source_folder.startswith(BACKENDS + "/"):
        if target in BACKEND_BASE:
            return None
        if target == LINUX_SHARED and source_folder in LINUX_DESKTOPS + (DESKTOP_CHOICE,):
            return None
        if source_folder == DESKTOP_CHOICE and target in LINUX_DESKTOPS:
            return None
        return "a backend uses only platform/, core/, backends/common/, backends/pixels/ and its own folder"
    if target.startswith(BACKENDS + "/"):
        return "a backend is chosen when linking; nothing above the platform names one"
    source_rank, target_rank = rank_of(source_folder), rank_of(target)
    assert source_rank is not None and target_rank is not None
    if target_rank > source_rank:
        return f"{target}/ lies above {source_folder}/"
    if target_rank == source_rank:
        return f"{target}/ is a neighbour of {source_folder}/ in the same layer"
    return None


def sources(root: Path):
    for top in ("classlib", "signal", "app"):
        for path in sorted((root / top).rglob("*")):
            if path.is_file() and path.name.endswith(SOURCE_SUFFIXES):
                yield path


def violations(root: Path) -> list[Violation]:
    found: list[Violation] = []
    for path in sources(root):
        relative = path.relative_to(root).as_posix()
        folder = folder_of(relative)
        lines = path.read_text(encoding="utf-8").splitlines()
        for number, text in enumerate(lines, start=1):
            match = INCLUDE.match(text)
            if match is None:
                continue
            included = match.group(1)
            if folder is None:
                reason = "the file itself lies in no layer"
            else:
                reason = judge(folder, included)
            if reason is not None:
                found.append(Violation(relative, number, included, reason))
    return found


def main(argv: list[str]) -> int:
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent
    found = violations(root)
    for violation in found:
        print(violation)
    count = sum(1 for _ in sources(root))
    if found:
        print(f"{len(found)} include(s) against the layer order in {count} files", file=sys.stderr)
        return 1
    print(f"{count} files, every include follows the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
