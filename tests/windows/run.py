"""The desktop suite against the Windows program under Wine: the same
cases as on X11, through tests/desktop/run.py --platform windows, which
takes the same arguments as this script always has."""

import os
import sys

DESKTOP = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "desktop")
sys.path.insert(0, DESKTOP)

import run  # noqa: E402

if __name__ == "__main__":
    sys.exit(run.main(["--platform", "windows"] + sys.argv[1:]))
