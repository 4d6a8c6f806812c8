"""The desktop harness (tests/desktop/harness.py) for the Windows program
under Wine: how it is started, found, measured and ended there.

run.py sets up the X server and the Wine prefix and calls configure();
the tests then use WineCase like the X11 suite's DesktopCase. What differs
from X11 lives here:
  - the program runs through wine64, directly (exit status straight back),
    through `start /max` (show state 3) or through the show-state launcher
    (any show state, e.g. 7); Wine's _NET_WM_PID names the process that
    runs the .exe, which for the last two is not the one we started;
  - the window font's measured height T comes from GDI in the prefix (the
    font probe), not from a fixed 12, and the layout is expected scaled by
    T / 12 as the program's scaling rule says;
  - the colour scheme is the prefix's: the tests set a button face of their
    own so that a program that ignored the user's scheme would show.
"""

import os
import re
import signal
import subprocess
import tempfile
import time

import harness
from harness import CONTROL, LABELS, Rect, scale, wait_for

# The button face of the colour scheme the tests set in the prefix (the
# Windows XP one); no default of Wine's or of the X11 build looks like it.
BUTTON_FACE = (236, 233, 216)
FACE = "ＭＳ Ｐゴシック"
# The application title that the program file's name "shingo.exe" gives.
APPLICATION_TITLE = "shingo"
PROPORTIONAL = "IPAPGothic"
FIXED_PITCH = "IPAGothic"


class Context:
    def __init__(self, prefix, program, hooks_program, launcher):
        self.prefix = prefix
        self.program = program
        self.hooks_program = hooks_program
        self.launcher = launcher
        self._fonts = {}

    def tool(self, name):
        """A test program (showstate.exe, fontprobe.exe) from the test build
        beside the launcher, or None if it was not given or built."""
        if self.launcher is None:
            return None
        path = os.path.join(os.path.dirname(self.launcher), name)
        return path if os.path.isfile(path) else None

    def font(self, face, height, text="0"):
        """(face given, T, ink width, ink height) for `text` in `face` at
        -height pixels, as GDI in this prefix draws it."""
        key = (face, height, text)
        if key not in self._fonts:
            probe = self.tool("fontprobe.exe")
            if probe is None:
                raise AssertionError("the font probe was not built (give --launcher)")
            out = subprocess.run([wine_exe(), probe, face, str(height), text],
                                 env=self.prefix.env(), capture_output=True, text=True,
                                 timeout=60).stdout
            m = re.search(r"face=(.*) t=(\d+) ink=(\d+)x(\d+)", out)
            if m is None:
                raise AssertionError("the font probe said %r" % out)
            self._fonts[key] = (m.group(1), int(m.group(2)), int(m.group(3)), int(m.group(4)))
        return self._fonts[key]

    def text_height(self, dpi=96):
        """T: the height of "0" in the window font as the program should
        measure it, the proportional Japanese Gothic at 12 px scaled to the
        resolution."""
        return self.font(PROPORTIONAL, window_font_height(dpi))[1]


_context = None


def configure(prefix, program, hooks_program=None, launcher=None):
    global _context
    _context = Context(prefix, program, hooks_program, launcher)
    prefix.set_colour("ButtonFace", BUTTON_FACE)
    harness.use_driver(WineDriver())


def context():
    if _context is None:
        raise RuntimeError("run the Windows desktop tests through tests/desktop/run.py --platform windows")
    return _context


def wine_exe():
    from wineprefix import WINE
    return WINE


def window_font_height(dpi):
    """The window font's pixel height at `dpi`: 12 x dpi / 96, rounded
    half away from zero."""
    q, r = divmod(12 * dpi, 96)
    return q + (1 if 2 * r >= 96 else 0)


def client_size(t):
    return (scale(harness.CLIENT_SIZE[0], t), scale(harness.CLIENT_SIZE[1], t))


def font_height(pixels, t):
    """The pixel height of a component's own font of `pixels` at 96 dpi
    once the layout is scaled by t / 12."""
    return scale(pixels, t)


def input_focus_in(x, window):
    """Whether the X server's input focus, which decides where typed keys
    go, is in `window` (or a window inside it)."""
    focus = x.display.get_input_focus().focus
    current = getattr(focus, "id", focus)
    while current not in (0, 1, x.root.id):
        if current == window.id:
            return True
        try:
            current = x.display.create_resource_object("window", current).query_tree().parent.id
        except Exception:
            return False
    return False


class WineApp(harness.App):
    """One run of the Windows program under Wine.

    `how` is None (wine64 PROGRAM), "start-max" (start /max) or a show
    state number handed over by the launcher."""

    def __init__(self, x, program, t, how=None, extra_env=None):
        super().__init__(x, binary=program, t=t)
        self.how = how
        self.extra_env = extra_env or {}
        self.name = os.path.basename(program)

    def start(self):
        ctx = context()
        prefix = ctx.prefix
        if self.how is None:
            args = [self.binary]
        elif self.how == "start-max":
            args = ["start", "/wait", "/max", "/unix", self.binary]
        else:
            launcher = ctx.tool("showstate.exe")
            if launcher is None:
                raise AssertionError("the show-state launcher was not built")
            args = [launcher, str(self.how), prefix.windows_path(self.binary)]
        self.proc = prefix.popen(args, self.extra_env, stdout=self._log,
                                 stderr=subprocess.STDOUT, cwd=tempfile.gettempdir())
        return self

    def wait_ready(self, timeout=20.0):
        """Waits until the main window is on the screen with the keyboard
        focus, 青 shows the focus and the window has stopped changing. Keys
        typed before Wine has made the window the foreground one are
        dropped; the program draws the focus only once it really is."""
        self.window = self.find_window("Form1", timeout)
        if not wait_for(lambda: self.x.viewable(self.window), timeout):
            raise AssertionError("the main window was never mapped")
        self.ensure_input_focus(timeout)
        if not wait_for(self.focus_shown, timeout):
            raise AssertionError("the window is active but 青 never showed the focus")
        self.settle()
        return self

    def ensure_input_focus(self, timeout=20.0):
        """Waits until the server's input focus, which decides where typed
        keys go, is in the main window. (openbox's _NET_ACTIVE_WINDOW is no
        help: X reuses window ids, and it can still name an earlier run's
        window that had the same id.) openbox does not always focus a Wine
        window that asks for it, a new one or one restored from the taskbar;
        a person would click it, and a pager's request does the same. Returns
        whether that was needed."""
        if wait_for(self.has_input_focus, 5):
            return False
        self.x.activate(self.window)
        if not wait_for(self.has_input_focus, timeout):
            raise AssertionError("the window never got the keyboard focus")
        return True

    def has_input_focus(self):
        return input_focus_in(self.x, self.window)

    def focus_shown(self):
        """Whether 青's frame looks unlike 黄's (same size, no focus): the
        focused button's frame is drawn darker."""
        blue, yellow = self.control_rect("青"), self.control_rect("黄")
        image = self.grab()

        def ring(rect):
            return [image.pixel(rect.left + d, rect.top + rect.height // 2) for d in range(4)] + \
                   [image.pixel(rect.left + rect.width // 2, rect.top + d) for d in range(4)]
        return ring(blue) != ring(yellow)

    def taskbar_button(self, timeout=10.0):
        """The application's own window, which carries its title and icon
        and stands for it on the taskbar: the one window of the program that
        a taskbar lists (the main window is owned by it, so Wine marks the
        main window to be left off the taskbar)."""
        return self.find_window(APPLICATION_TITLE, timeout)

    def restore_from_taskbar(self):
        """What a click on the taskbar button asks: activate the application."""
        self.x.activate(self.taskbar_button())

    def restore(self):
        self.restore_from_taskbar()

    def program_pids(self):
        return set(context().prefix.processes(self.name)) | {self.proc.pid}

    def windows(self):
        pids = self.program_pids()
        return [w for w in self.x.client_list() if self.x.pid_of(w) in pids]

    def kill(self):
        for pid in context().prefix.processes(self.name):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        super().kill()
        wait_for(lambda: not context().prefix.processes(self.name), 5)



class WineDriver:
    """The Windows program under Wine, in the prefix run.py made."""

    name = "windows"
    button_face = BUTTON_FACE
    # How long a start may take at most: a bound for a loaded machine,
    # never a measure of speed.
    ready_timeout = 60.0

    def text_height(self, dpi=96):
        return context().text_height(dpi)

    def font(self, face, height, text="0"):
        return context().font(face, height, text)

    def set_dpi(self, dpi):
        context().prefix.set_dpi(dpi)

    def new_app(self, case, t, accessible=False, how=None, program=None, extra_env=None):
        # Wine publishes no accessibility to AT-SPI; `accessible` has no
        # meaning here.
        return WineApp(case.x, program or context().program, t, how, extra_env)

    def step_counter(self):
        """(argv, environment) of the step counter (step_rate.py) that the
        test build compiles, run by Wine in the suite's prefix."""
        ctx = context()
        if ctx.launcher is None:
            raise AssertionError("no test build was given to run.py (--launcher)")
        counter = os.path.join(os.path.dirname(ctx.launcher), "bench", "TimerPrecision.exe")
        if not os.path.isfile(counter):
            raise AssertionError("no step counter at %s: the test build compiles it" % counter)
        return [wine_exe(), counter], ctx.prefix.env()


@harness.only("windows")
class WineCase(harness.DesktopCase):
    """A case of the Windows program only: the context (prefix, test
    build, probes) is at hand as self.ctx."""

    def setUp(self):
        super().setUp()
        self.ctx = context()

    def need(self, what, path):
        """The test build's program `path`; its absence fails the test, since
        a suite that silently left out what it could not find would pass
        without testing."""
        if path is None or not os.path.isfile(path):
            self.fail("%s is missing (%s): give run.py the test build's programs"
                      % (what, path or "not given"))
        return path


def screenshot(out):
    """Saves the window with its frame, in its first view, to `out`."""
    x = harness.session()
    ctx = context()
    app = WineApp(x, ctx.program, ctx.text_height()).start()
    try:
        app.wait_ready(timeout=20)
        x.move(x.screen.width_in_pixels - 1, x.screen.height_in_pixels - 1)
        app.settle()
        time.sleep(0.3)
        image = x.grab(*x.root_rect(x.frame_of(app.window)))
        image.save_png(out)
        print("saved %s (%dx%d)" % (os.path.abspath(out), image.width, image.height))
        x.request_close(app.window)
        if app.wait_exit(10) is None:
            raise SystemExit("the program did not end after the close request")
    finally:
        app.kill()
    return 0


__all__ = ["APPLICATION_TITLE", "BUTTON_FACE", "FACE", "PROPORTIONAL", "FIXED_PITCH", "WineApp",
           "WineCase", "WineDriver", "Rect",
           "client_size", "configure", "context", "font_height", "input_focus_in", "screenshot"]
