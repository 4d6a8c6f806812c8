"""Runs Debian's Orca in this Python process with its debug log written a
line at a time, so that a test can read what Orca says as it says it.

    run_screen_reader.py DEBUG_FILE [ORCA ARGUMENTS...]

Orca writes its --debug-file through a buffered file, 8 KiB at a time; here
the file it opens is line-buffered instead. Everything else is Orca's own
start-up (/usr/bin/orca), unchanged. This script is deliberately not named
"orca": Orca refuses to start while another process of that name runs."""

import builtins
import os
import runpy
import sys

ORCA = "/usr/bin/orca"


def main():
    debug_file = os.path.abspath(sys.argv[1])
    real_open = builtins.open

    def line_buffered_open(file, mode="r", *args, **kwargs):
        if isinstance(file, str) and os.path.abspath(file) == debug_file and "w" in mode:
            return real_open(file, mode, 1, encoding="utf-8")
        return real_open(file, mode, *args, **kwargs)

    builtins.open = line_buffered_open
    sys.argv = [ORCA, "--debug-file", debug_file] + sys.argv[2:]
    runpy.run_path(ORCA, run_name="__main__")


if __name__ == "__main__":
    main()
