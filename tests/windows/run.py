"""Runs the desktop tests of the Windows build under Wine.

    run.py [--program EXE] [--hooks-program EXE] [--launcher EXE] [PATTERN...]
    run.py --screenshot OUT.png [--program EXE]

The 64-bit program (default build-win64/shingo.exe) runs under Wine on a
private X server (Xvfb, picking its own display number) managed by openbox
with the X11 suite's configuration, in a fresh Wine prefix that is removed
afterwards, with every process started here. The tests drive it as a person
would, through XTest input and pixels read back (tests/desktop/harness.py).

--hooks-program is the build with the test-only switches (the error box
needs a timer that is refused on command); --launcher is the show-state
launcher. Tests that need one that is missing are skipped and say so.
Patterns pick tests by substring of their names. The first form prints
"N passed, N failed" last and exits non-zero if any test failed.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
DESKTOP = os.path.join(TOP, "tests", "desktop")
sys.path.insert(0, HERE)
sys.path.insert(0, DESKTOP)

import wineprefix  # noqa: E402

SCREEN = "1280x1024x24"


class SetupError(RuntimeError):
    pass


def wait_until(probe, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if probe():
            return
        time.sleep(0.02)
    raise SetupError(what)


class XServer:
    """Xvfb and openbox, both ended by close()."""

    def __init__(self, work):
        self.work = work
        self.xvfb = None
        self.wm = None
        self.display = None

    def start(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.work, "xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
             "-noreset", "+extension", "XTEST"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            preexec_fn=wineprefix.die_with_parent)
        os.close(write_end)
        # Xvfb writes the display number once it accepts connections.
        number = b""
        deadline = time.monotonic() + 15
        with os.fdopen(read_end, "rb") as pipe:
            os.set_blocking(pipe.fileno(), False)
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read()
                if chunk:
                    number += chunk
                elif self.xvfb.poll() is not None:
                    break
                else:
                    time.sleep(0.02)
        if not number.strip().isdigit():
            raise SetupError("Xvfb did not start (see %s)" % log.name)
        self.display = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.display

        xdg = os.path.join(self.work, "xdg")
        os.makedirs(xdg, exist_ok=True)
        env = dict(os.environ, XDG_CONFIG_HOME=xdg, XDG_CACHE_HOME=xdg)
        wm_log = open(os.path.join(self.work, "openbox.log"), "wb")
        self.wm = subprocess.Popen(
            ["openbox", "--sm-disable", "--config-file",
             os.path.join(DESKTOP, "openbox-rc.xml")],
            env=env, stdin=subprocess.DEVNULL, stdout=wm_log, stderr=wm_log,
            preexec_fn=wineprefix.die_with_parent)
        wait_until(self._wm_ready, 15, "openbox did not start")

    def _wm_ready(self):
        from Xlib import display
        try:
            d = display.Display(self.display)
        except Exception:
            return False
        try:
            r = d.screen().root
            check = r.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), 0)
            return check is not None and len(check.value) > 0
        finally:
            d.close()

    def close(self):
        for proc in (self.wm, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


def run_suite(patterns):
    import runner  # the X11 suite's result class: screenshots of failures
    loader = unittest.TestLoader()
    if patterns:
        loader.testNamePatterns = ["*%s*" % p for p in patterns]
    suite = loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2,
                                     resultclass=runner.Result).run(suite)
    ran = set(result.started)
    failed = result.failed_tests
    skipped = result.skipped_tests - failed
    line = "%d passed, %d failed" % (len(ran - failed - skipped), len(failed))
    if skipped:
        line += ", %d skipped" % len(skipped)
    print(line)
    return 1 if failed or not ran else 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(TOP, "build-win64", "shingo.exe"))
    parser.add_argument("--hooks-program", default=None)
    parser.add_argument("--launcher", default=None)
    parser.add_argument("--screenshot", metavar="OUT.png")
    parser.add_argument("patterns", nargs="*")
    args = parser.parse_args(argv)

    for name in ("program", "hooks_program", "launcher"):
        path = getattr(args, name)
        if path is not None:
            setattr(args, name, os.path.abspath(path))
    if not os.path.isfile(args.program):
        print("windows desktop tests: no program at %s (run make windows first)" % args.program,
              file=sys.stderr)
        print("0 passed, 1 failed")
        return 1

    # A stop request still ends Wine, openbox and Xvfb (the finally below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    wineprefix.remove_stale_folders("shingo-windesk-")
    work = wineprefix.make_owned_folder("shingo-windesk-")
    server = XServer(work)
    prefix = None
    try:
        server.start()
        prefix = wineprefix.WinePrefix(display=server.display)
        prefix.create()
        import windesk
        windesk.configure(prefix, args.program, args.hooks_program, args.launcher)
        if args.screenshot:
            return windesk.screenshot(args.screenshot)
        return run_suite(args.patterns)
    except (SetupError, wineprefix.WineError) as error:
        print("windows desktop tests: %s" % error, file=sys.stderr)
        if not args.screenshot:
            print("0 passed, 1 failed")
        return 1
    finally:
        if prefix is not None:
            prefix.close()
        server.close()
        subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
