"""Runs the desktop suite against the X11 program or the Windows program.

    run.py [--platform x11] [--desktop openbox|mutter|sway|sway-wayland|mutter-wayland [--scale 2]]
           [--core]
           [--input-method ibus|fcitx5]
           [--program PROGRAM] [PATTERN...]
    run.py --platform windows [--program EXE] [--hooks-program EXE] [--launcher EXE] [PATTERN...]
    run.py [--platform P] --screenshot OUT.png [--program PROGRAM]

The same cases run on both platforms: each test names a behaviour, and the
platform's driver (harness.X11Driver, windesk.WineDriver) starts the program
and knows how it differs there; the few cases that mean something on one
platform only are marked so (harness.only) and left out on the other.

The program runs on a private desktop (private_desktop.py): Xvfb with
openbox, a D-Bus session of its own for the accessibility tests on X11,
and a fresh Wine prefix for the Windows program. --desktop mutter puts
GNOME's window manager (mutter --x11, which composites) in openbox's place;
--desktop sway runs the X11 program under headless sway's Xwayland
(private_desktop.SwayXwayland, xwayland.py), as a Wayland session runs it;
--desktop sway-wayland is sway with no X server at all: the program
draws on Wayland itself, driven through the Wayland driver
(wayland_seat.py, wayland_session.py), with --scale 2 for an output
at scale 2 (the program lays out for 192 dpi there).
--desktop mutter-wayland is GNOME's compositor on Wayland, nested in an
X server of its own (private_desktop.MutterWayland, mutter_wayland.py):
the program draws on Wayland and frames its window itself (libdecor), as
on GNOME; the cases read mutter's output and type into it through that
X server, which the program never sees. --scale 2 gives mutter's output
that scale too (the X screen then has twice the pixels each way).
--core runs the core cases only (CORE_CASES): what every other desktop
the X11 program meets must show as openbox does. --input-method ibus
switches an input method on (input_method.py: ibus and Mozc in hiragana;
fcitx5 and Mozc on sway-wayland)
for every program the tests start, and runs the cases that need one
(test_input_method.py); give it patterns (the keyboard and closing cases)
for the rest. PROGRAM defaults to
$SHINGO_BIN, then build/shingo; EXE to build-win64/shingo.exe.
--hooks-program is the Windows build with the test-only switches (the
error box needs a timer that is refused on command); --launcher is its
show-state launcher, beside which the font probe lies.

Patterns pick tests by substring of their names (unittest -k). The suite
prints "N passed, N failed" last and exits non-zero if any test failed or
skipped; --screenshot saves a picture of the window in its first view.
"""

import argparse
import os
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
WINDOWS_TESTS = os.path.join(TOP, "tests", "windows")
sys.path.insert(0, HERE)

import private_desktop  # noqa: E402


# The core cases: the first view, the lamp buttons, the keys, every road
# out and the window manager's requests.
CORE_CASES = ["FirstView", "LampButtons", "Keyboard", "Closing", "WindowManager"]


def default_program(platform):
    if platform == "windows":
        return os.path.join(TOP, "build-win64", "shingo.exe")
    return os.environ.get("SHINGO_BIN") or os.path.join(TOP, "build", "shingo")


def check_x11_tools():
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        raise private_desktop.SetupError("python3-pyatspi is not installed") from None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--platform", choices=["x11", "windows"], default="x11")
    parser.add_argument("--desktop", choices=["openbox", "mutter", "sway", "sway-wayland",
                                                   "mutter-wayland"], default="openbox")
    parser.add_argument("--core", action="store_true", help="the core cases only")
    parser.add_argument("--scale", type=int, choices=[1, 2], default=1,
                        help="the output's scale on Wayland (sway-wayland, mutter-wayland)")
    parser.add_argument("--input-method", choices=["ibus", "fcitx5"],
                        help="an input method switched on for every program started")
    parser.add_argument("--program")
    parser.add_argument("--hooks-program")
    parser.add_argument("--launcher")
    parser.add_argument("--screenshot", metavar="OUT.png")
    parser.add_argument("patterns", nargs="*")
    args = parser.parse_args(argv)
    if args.core:
        args.patterns = CORE_CASES + args.patterns
    args.program = os.path.abspath(args.program or default_program(args.platform))
    for name in ("hooks_program", "launcher"):
        if getattr(args, name) is not None:
            setattr(args, name, os.path.abspath(getattr(args, name)))

    def setup_failed(message):
        print("desktop tests (%s, %s): %s" % (args.platform, args.desktop, message),
              file=sys.stderr)
        if not args.screenshot:
            print("0 passed, 1 failed")
        return 1

    if not os.path.isfile(args.program):
        return setup_failed("no program at %s (build it first)" % args.program)
    if args.platform == "x11":
        os.environ["SHINGO_BIN"] = args.program

    # A stop request still ends the program, Wine, openbox and Xvfb.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    windows = args.platform == "windows"
    if args.scale != 1 and args.desktop not in ("sway-wayland", "mutter-wayland"):
        return setup_failed("--scale is the Wayland output's (--desktop sway-wayland or mutter-wayland)")
    if args.input_method and (args.input_method == "fcitx5") != (args.desktop == "sway-wayland"):
        return setup_failed("the input method on Wayland is fcitx5, on X ibus")
    desktop = private_desktop.PrivateDesktop(wm=args.desktop, wine=windows, session_bus=not windows,
                                             scale=args.scale)
    try:
        if not windows:
            check_x11_tools()
        desktop.open()
    except private_desktop.SetupError as error:
        return setup_failed(str(error))
    except Exception as error:  # the Wine prefix's own errors
        desktop.close()
        return setup_failed("%s: %s" % (type(error).__name__, error))
    import harness
    harness.use_desktop(desktop)
    harness.offer(*desktop.features())
    if args.desktop == "sway-wayland":
        import wayland_session
        harness.use_driver(wayland_session.WaylandDriver(desktop.server))
    elif args.desktop == "mutter-wayland":
        import mutter_wayland
        harness.use_driver(mutter_wayland.MutterWaylandDriver(desktop.server))
    im = None
    try:
        if args.input_method:
            import input_method
            kind = input_method.Fcitx5 if args.input_method == "fcitx5" else input_method.InputMethod
            try:
                im = kind(desktop.display).start()
            except input_method.SetupError as error:
                return setup_failed("the input method: %s" % error)
            os.environ.update(im.environment())
            harness.offer("input method")
        if windows:
            sys.path.insert(0, WINDOWS_TESTS)
            import windesk
            windesk.configure(desktop.prefix, args.program, args.hooks_program, args.launcher)
            if args.screenshot:
                return windesk.screenshot(args.screenshot)
        elif args.screenshot:
            return subprocess.call([sys.executable, os.path.join(HERE, "screenshot.py"),
                                    args.screenshot])
        import runner
        return runner.run(args.platform, args.patterns)
    finally:
        harness.end_session()
        if im is not None:
            im.close()
        desktop.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
