"""Saves a picture of the real window for the README.

    screenshot.py [OUT.png] [--client] [--light blue|yellow|red]

Needs $DISPLAY with a window manager, and $SHINGO_BIN (run.sh --screenshot
provides both). By default the picture is the window with its frame, as a
user sees it on the desktop, in its first view; --client leaves the frame
out, --light clicks one lamp's button first.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402

BUTTON_OF = {"blue": "青", "yellow": "黄", "red": "赤"}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?",
                        default=os.path.join(HERE, "..", "..", "docs", "screenshot.png"))
    parser.add_argument("--client", action="store_true", help="the client area only")
    parser.add_argument("--light", choices=sorted(BUTTON_OF), help="light a lamp first")
    args = parser.parse_args(argv)

    x = harness.session()
    app = harness.App(x).start()
    try:
        app.wait_ready()
        if args.light:
            app.click_control(BUTTON_OF[args.light])
            if app.wait_signal(args.light) != args.light:
                raise SystemExit("the %s lamp did not light" % args.light)
        # The pointer would otherwise rest on a button in the picture's
        # neighbourhood; park it in the screen's far corner.
        x.move(x.screen.width_in_pixels - 1, x.screen.height_in_pixels - 1)
        image = app.settle()
        if not args.client:
            image = x.grab(*x.root_rect(x.frame_of(app.window)))
        image.save_png(args.out)
        print("saved %s (%dx%d)" % (os.path.abspath(args.out), image.width, image.height))
    finally:
        if app.window is not None:
            x.request_close(app.window)
        if app.wait_exit(5) is None:
            app.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
