#!/usr/bin/env python3
"""Starts the installed program the way a menu would and checks its window.

Usage: check_window.py DESKTOP_FILE ICON_32_PNG

Runs the desktop entry's Exec line on $DISPLAY (a private Xvfb with a window
manager), finds the window that the new process maps, and checks that
  - the command is the installed launcher (/usr/bin/...), found through PATH
    as a menu finds it, and the process it became is the installed program
    in its private folder (/usr/lib/.../shingo/shingo);
  - the window's WM_CLASS class is the entry's StartupWMClass, so docks match
    the running window to its entry;
  - its _NET_WM_ICON holds a 32 x 32 image with the very pixels of the
    installed 32 x 32 icon;
then asks the window manager to close it and expects exit status 0.
Prints one line per check and "N passed, N failed" last.
"""

import configparser
import os
import shlex
import shutil
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from harness import session, wait_for  # noqa: E402

TIMEOUT = 20.0


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def exec_argv(line):
    """The Exec line as argv: the field codes (%f, %U, ...) expand to nothing
    when nothing is opened, and %% is a plain %."""
    argv = []
    for word in shlex.split(line):
        if len(word) == 2 and word[0] == "%" and word[1] != "%":
            continue
        argv.append(word.replace("%%", "%"))
    return argv


def icons_of(value):
    """The images in a _NET_WM_ICON value: {(width, height): [argb, ...]}."""
    images = {}
    i = 0
    while i + 2 <= len(value):
        width, height = int(value[i]), int(value[i + 1])
        pixels = [int(p) & 0xFFFFFFFF for p in value[i + 2:i + 2 + width * height]]
        images[(width, height)] = pixels
        i += 2 + width * height
    return images


def png_argb(path):
    with Image.open(path) as image:
        rgba = image.convert("RGBA")
        return rgba.size, [a << 24 | r << 16 | g << 8 | b for r, g, b, a in rgba.getdata()]


def same_picture(a, b):
    """Equal pixel for pixel, where a fully transparent pixel's colour counts
    for nothing."""
    def norm(p):
        return p if p >> 24 else 0
    return len(a) == len(b) and all(norm(x) == norm(y) for x, y in zip(a, b))


def main():
    desktop_path, icon_path = sys.argv[1:3]
    entry = desktop_entry(desktop_path)
    results = []

    def check(name, ok, detail=""):
        results.append(ok)
        print(f"{'ok  ' if ok else 'FAIL'} {name}{'' if ok else ': ' + detail}", flush=True)

    x = session()
    before = {w.id for w in x.client_list()}
    argv = exec_argv(entry["Exec"])
    command = shutil.which(argv[0])
    check("Exec names the installed launcher", command is not None and command.startswith("/usr/bin/"),
          f"{argv[0]} is {command} on PATH")
    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL)
    try:

        def new_window():
            for w in x.client_list():
                if w.id not in before and x.pid_of(w) == process.pid and x.viewable(w):
                    return w
            return None
        window = wait_for(new_window, TIMEOUT)
        check("the window appears", window is not None, f"no window of pid {process.pid}")
        if window is None:
            return results
        # The launcher has long replaced itself by now (same process).
        exe = os.path.realpath(f"/proc/{process.pid}/exe")
        check("the launcher starts the installed program",
              exe.startswith("/usr/lib/") and exe.endswith("/shingo/shingo"), f"{argv} became {exe}")

        wm_class = window.get_wm_class()
        check("WM_CLASS matches StartupWMClass",
              wm_class is not None and wm_class[1] == entry.get("StartupWMClass"),
              f"WM_CLASS {wm_class}, StartupWMClass {entry.get('StartupWMClass')}")

        icons = icons_of(x.prop(window, "_NET_WM_ICON") or [])
        size, installed = png_argb(icon_path)
        shown = icons.get(size)
        check("_NET_WM_ICON is the installed 32x32 icon",
              shown is not None and same_picture(shown, installed),
              f"window icons {sorted(icons)}" if shown is None else "pixels differ")

        x.request_close(window)
        try:
            status = process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            status = None
        check("closing ends it with status 0", status == 0, f"status {status}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return results


if __name__ == "__main__":
    outcome = main()
    passed = sum(1 for r in outcome if r)
    print(f"{passed} passed, {len(outcome) - passed} failed")
    sys.exit(0 if outcome and all(outcome) else 1)
