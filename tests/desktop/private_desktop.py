"""A private desktop for the tests: an X server, a window manager and, when
the Windows program is tested, a Wine prefix. Every runner that needs a
display starts it here, so that all of them see the same desktop.

    private_desktop.py [--no-wm | --wm openbox|mutter|sway|sway-wayland|mutter-wayland] [--screen WxHxD] [--wine] [--session-bus]
                       -- COMMAND...

runs COMMAND with DISPLAY (and, with --wine, WINEPREFIX and the rest of
Wine's environment; with --session-bus, a D-Bus session of its own) set,
then ends everything it started; it exits with COMMAND's status. Python
runners use the class PrivateDesktop, a context manager, the same way.

Why each setting is there:
  - Xvfb picks its own display number (-displayfd), so that several runs
    can share a machine; -noreset keeps it from resetting when the last
    client goes, which would end the window manager's resources and drop
    the root window's properties between two tests;
  - XTEST is on, for the input the tests fake;
  - openbox manages the windows with a configuration of our own
    (openbox-rc.xml), so that the title-bar buttons and Alt+F4 behave the
    same everywhere, and keeps its settings in the run's own folder;
  - the session bus, for the accessibility tests, is a private one with a
    private runtime folder: the AT-SPI bus and registry that start on it
    end with it, and the daemons' notes go to a log, not to test output;
  - the Wine prefix is tests/windows/wineprefix.py's: fresh per run, with
    its own wineserver, removed afterwards.
Every child is ended when the process that started it dies, however it
dies, so a killed run leaves no server behind.
"""

import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOWS_TESTS = os.path.join(os.path.dirname(HERE), "windows")
OPENBOX_RC = os.path.join(HERE, "openbox-rc.xml")
SCREEN = "1280x1024x24"
START_TIMEOUT = 15


class SetupError(RuntimeError):
    """The desktop could not be set up; the message says which part."""


def die_with_parent():
    """For subprocess's preexec_fn: the child is killed when the process
    that started it ends, even by SIGKILL, when no clean-up code runs."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _stop(proc, timeout=10):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def _wait_until(probe, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if probe():
            return True
        time.sleep(0.02)
    return False


class XServer:
    """An Xvfb of its own; `name` is its display (":N") once started."""

    def __init__(self, work, screen=SCREEN):
        self.work = work
        self.screen = screen
        self.proc = None
        self.name = None
        self.log = os.path.join(work, "xvfb-%s.log" % screen)

    def start(self):
        read_end, write_end = os.pipe()
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                 "-nolisten", "tcp", "-noreset", "+extension", "XTEST"],
                pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                preexec_fn=die_with_parent)
        os.close(write_end)
        # Xvfb writes the display number once it accepts connections.
        number = b""
        deadline = time.monotonic() + START_TIMEOUT
        with os.fdopen(read_end, "rb") as pipe:
            os.set_blocking(pipe.fileno(), False)
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read()
                if chunk:
                    number += chunk
                elif self.proc.poll() is not None:
                    break
                else:
                    time.sleep(0.02)
        if not number.strip().isdigit():
            self.close()
            with open(self.log, errors="replace") as log:
                raise SetupError("Xvfb (%s) did not start: %s" % (self.screen, log.read().strip()))
        self.name = ":" + number.decode().strip()
        return self

    def kill(self):
        """Ends the server at once, as a crash or a lost session would."""
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        _stop(self.proc)


def _wm_announced(display):
    """Whether a window manager has announced itself on the root window
    of `display` (_NET_SUPPORTING_WM_CHECK)."""
    from Xlib import display as xdisplay
    try:
        d = xdisplay.Display(display)
    except Exception:
        return False
    try:
        root = d.screen().root
        check = root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), 0)
        return check is not None and len(check.value) > 0
    finally:
        d.close()


class WindowManager:
    """openbox on `display`, with the tests' configuration."""

    name = "openbox"

    def __init__(self, work, display, environment=None):
        self.work = work
        self.display = display
        self.environment = environment or {}
        self.proc = None
        self.log = os.path.join(work, "%s.log" % self.name)

    def command(self):
        return ["openbox", "--sm-disable", "--config-file", OPENBOX_RC]

    def start(self):
        xdg = os.path.join(self.work, "xdg")
        os.makedirs(xdg, exist_ok=True)
        env = dict(os.environ, DISPLAY=self.display, XDG_CONFIG_HOME=xdg, XDG_CACHE_HOME=xdg,
                   XDG_DATA_HOME=xdg, **self.environment)
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(
                self.command(), env=env,
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=die_with_parent)
        if not _wait_until(self._ready, START_TIMEOUT):
            with open(self.log, errors="replace") as log:
                raise SetupError("%s did not start: %s" % (self.name, log.read().strip()))
        return self

    def _ready(self):
        return self.proc.poll() is None and _wm_announced(self.display)

    @property
    def pid(self):
        return self.proc.pid if self.proc is not None else None

    def log_tail(self, lines=20):
        """The last lines openbox wrote, for a message about it."""
        try:
            with open(self.log, errors="replace") as log:
                return "".join(log.readlines()[-lines:]).strip()
        except OSError:
            return ""

    def restart(self):
        """Ends this openbox at once, even a stopped or wedged one (SIGKILL
        needs no answer from it), and starts a new one on the same display.
        The server hands the windows the old one framed back to the root,
        and the new one manages them afresh."""
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        old = self.log
        if os.path.exists(old):
            os.replace(old, old + ".%d" % self.proc.pid)
        # The dead one's mark on the root window stays; without it gone,
        # the new one would seem ready before it had started.
        from Xlib import display as xdisplay
        d = xdisplay.Display(self.display)
        try:
            d.screen().root.delete_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"))
            d.sync()
        finally:
            d.close()
        return self.start()

    def close(self):
        _stop(self.proc)


class Mutter(WindowManager):
    """GNOME's window manager, as an X11 window and compositing manager
    (mutter --x11), the way GNOME on Xorg runs it. It needs a session bus
    (it owns org.gnome.Mutter.* there), so the desktop starts the bus
    first and hands its address in `environment`. Its settings are read
    from GSettings' in-memory backend: nothing of the machine's dconf
    database is read or written, and every run starts from GNOME's
    defaults (the title bar's one button, close, on the right)."""

    name = "mutter"

    def command(self):
        return ["mutter", "--x11", "--replace", "--sm-disable"]

    def start(self):
        self.environment = dict(self.environment, GSETTINGS_BACKEND="memory",
                                NO_AT_BRIDGE="1")
        return super().start()


WINDOW_MANAGERS = {"openbox": WindowManager, "mutter": Mutter}

# What a desktop offers the cases beyond an X server that maps windows
# (harness.requires): the X window managers frame every window with a
# title bar of their own that has a close box, minimise it (WM_CHANGE_STATE)
# and close it for a taskbar (_NET_CLOSE_WINDOW), and can be replaced while
# the windows stay.
STACKING_WM_FEATURES = ("close box", "minimise", "replaceable window manager")
# And what every X server offers, Xwayland's too, and Wayland does not: a
# window's ICCCM properties (WM_NORMAL_HINTS) and client messages
# (WM_DELETE_WINDOW) that any other client can read or send.
X_FEATURES = ("X window properties",)
# The desktops on which no X server reaches the program.
WAYLAND_DESKTOPS = ("sway-wayland", "mutter-wayland")
# What GNOME on Wayland offers the cases: a title bar of the program's own
# (libdecor's), with a close box, and mutter's close (Alt+F4); and, as
# the suite nests it, an X server under the compositor that the program
# must never reach. Not a minimised state that another client can undo:
# mutter alone (no shell, no taskbar) gives no way back to a minimised
# window.
MUTTER_WAYLAND_FEATURES = ("wayland", "close box", "client-side title bar",
                           "X server beside the compositor")


class SwayXwayland:
    """sway, headless (no GPU, the pixman renderer), as the compositor of a
    Wayland desktop, with its Xwayland as the X server of the programs
    under test: the way an X program meets a Wayland session. sway will
    not run as root, so it runs as nobody (unprivileged.py) with a home
    and runtime folder of its own; the programs under test run as root
    and reach Xwayland through DISPLAY, which sway's config lets root
    into (xhost, run by sway itself as the first X client).

    X windows float, as under a stacking window manager, so that each
    keeps the size it asks for and can be resized. What sway does not
    have, the desktop does not offer (STACKING_WM_FEATURES): its title
    bars have no buttons, it has no minimised state (WM_CHANGE_STATE is
    ignored), its Xwayland window manager ignores _NET_CLOSE_WINDOW, and
    the X server ends with the compositor. Its own close (what its key
    binding and a Wayland taskbar ask for) is `swaymsg kill`, Alt+F4 is
    bound to it, and keys for the compositor itself go through wtype's
    virtual keyboard: XTest's go straight to X clients. A virtual
    keyboard's keymap becomes Xwayland's (wtype's has only the keys it
    typed), so the keymap Xwayland started with is saved and put back
    after it (restore_keymap), for the XTest keys that follow. Xwayland reads no
    pixels back from its root window (a rootless server has none), so the
    screen is read from the compositor with grim."""

    TOOLS = ("sway", "Xwayland", "grim", "wtype", "swaymsg", "xhost", "xkbcomp", "xmodmap")
    CONFIG = """output HEADLESS-1 mode {width}x{height} position 0 0
seat * hide_cursor 1
xwayland force
for_window [shell="xwayland"] floating enable
bindsym Mod1+F4 kill
exec sh -c 'xhost +si:localuser:root >xhost.log 2>&1; echo "$DISPLAY" >display.new; mv display.new display'
"""

    def __init__(self, work, screen=SCREEN):
        self.work = work
        self.width, self.height = (int(v) for v in screen.split("x")[:2])
        self.home = None
        self.proc = None
        self.name = None
        self.log = None
        self.keymap = None
        self.key_table = None

    def start(self):
        import unprivileged
        missing = unprivileged.tools_missing(*self.TOOLS)
        if missing:
            raise SetupError("not installed: %s" % ", ".join(missing))
        self.home = unprivileged.private_home("shingo-sway-")
        config = os.path.join(self.home, "sway.config")
        with open(config, "w") as out:
            out.write(self.config())
        self._prepare()
        unprivileged.chown_tree(self.home)
        self.log = os.path.join(self.home, "sway.log")
        with open(self.log, "wb") as log:
            self.proc = unprivileged.popen(["sway", "--config", config], self.home,
                                           self.compositor_environment(), log=log)
        try:
            if not _wait_until(self._ready, START_TIMEOUT * 2):
                raise SetupError("%s did not start: %s" % (self.what, self.log_tail()))
            self._started()
        except BaseException:
            self.close()
            raise
        return self

    what = "sway with Xwayland"

    def _prepare(self):
        pass

    def compositor_environment(self):
        return {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                "WLR_RENDERER": "pixman"}

    def _started(self):
        self.keymap = os.path.join(self.work, "xwayland-keymap.xkb")
        self._xkbcomp(self.name, self.keymap)
        self.key_table = self._key_table()

    def _ready(self):
        if self.proc.poll() is not None:
            return False
        try:
            with open(os.path.join(self.home, "display")) as f:
                self.name = f.read().strip() or None
        except OSError:
            return False
        return self.name is not None and _wm_announced(self.name)

    def _xkbcomp(self, source, target):
        done = subprocess.run(["xkbcomp", "-w", "0", source, target], capture_output=True,
                              text=True, timeout=30)
        if done.returncode != 0:
            raise SetupError("xkbcomp %s %s: %s" % (source, target, done.stderr.strip()))

    def _key_table(self):
        """What X clients see of the keymap: each key's keysyms and the
        modifier map (xkbcomp's full dump names its sources, which differ
        after a load of the same map)."""
        env = dict(os.environ, DISPLAY=self.name)
        return [subprocess.run(["xmodmap", option], env=env, capture_output=True, text=True,
                               timeout=30).stdout for option in ("-pke", "-pm")]

    def keymap_changed(self):
        return self._key_table() != self.key_table

    def restore_keymap(self, timeout=2.0):
        """Puts back the keymap Xwayland started with, once a virtual
        keyboard's has replaced it (which it does as the keyboard's keys
        arrive, or not at all when no X window has the focus)."""
        _wait_until(self.keymap_changed, timeout)
        self._xkbcomp(self.keymap, self.name)
        if self.keymap_changed():
            raise RuntimeError("Xwayland's keymap could not be put back")

    @property
    def runtime(self):
        return os.path.join(self.home, "runtime")

    def wayland_environment(self):
        """What a Wayland client (swaymsg, grim, wtype) run as root needs."""
        socks = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        waylands = [n for n in os.listdir(self.runtime)
                    if n.startswith("wayland-") and not n.endswith(".lock")]
        env = {"XDG_RUNTIME_DIR": self.runtime}
        if socks:
            env["SWAYSOCK"] = os.path.join(self.runtime, socks[0])
        if waylands:
            env["WAYLAND_DISPLAY"] = waylands[0]
        return env

    def tool(self, argv, **options):
        env = dict(os.environ, **self.wayland_environment())
        env.pop("DISPLAY", None)
        return subprocess.run(argv, env=env, capture_output=True, timeout=30, **options)

    def swaymsg(self, command):
        done = self.tool(["swaymsg", command], text=True)
        if done.returncode != 0:
            raise RuntimeError("swaymsg %r: %s%s" % (command, done.stdout, done.stderr))
        return done.stdout

    def tree(self):
        import json
        return json.loads(self.tool(["swaymsg", "-t", "get_tree"], text=True,
                                    check=True).stdout)

    def config(self):
        return self.CONFIG.format(width=self.width, height=self.height)

    def grab(self, x, y, w, h):
        """(width, height, RGB bytes) of a layout rectangle as the
        compositor shows it."""
        return self._grim(x, y, w, h, 1)

    def _grim(self, x, y, w, h, scale):
        done = self.tool(["grim", "-t", "ppm", "-s", str(scale), "-g",
                          "%d,%d %dx%d" % (x, y, w, h), "-"])
        if done.returncode != 0:
            raise RuntimeError("grim: %s" % done.stderr.decode(errors="replace"))
        # grim's header is "P6\nW H\n255\n"; the pixels follow at once.
        magic, size, depth, rgb = done.stdout.split(b"\n", 3)
        width, height = (int(v) for v in size.split())
        if magic != b"P6" or depth != b"255" or len(rgb) != width * height * 3:
            raise RuntimeError("grim wrote no 8-bit PPM of %dx%d at scale %d" % (w, h, scale))
        return width, height, rgb

    def log_tail(self, lines=20):
        try:
            with open(self.log, errors="replace") as log:
                return "".join(log.readlines()[-lines:]).strip()
        except (OSError, TypeError):
            return ""

    def kill(self):
        self.close()

    def close(self):
        import unprivileged
        unprivileged.end_group(self.proc)
        self.proc = None
        if self.home is not None:
            unprivileged.end_strays(self.home)
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None



class SessionBus:
    """A D-Bus session bus of its own, with a private runtime folder."""

    def __init__(self, work):
        self.work = work
        self.proc = None
        self.address = None
        self.runtime = os.path.join(work, "runtime")
        self.log = os.path.join(work, "dbus.log")

    def start(self):
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        read_end, write_end = os.pipe()
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                 "--print-address=%d" % write_end],
                pass_fds=[write_end], env=env, stdin=subprocess.DEVNULL, stdout=log,
                stderr=log, preexec_fn=die_with_parent)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            address = pipe.readline().decode().strip()
        if not address:
            raise SetupError("dbus-daemon did not start (see %s)" % self.log)
        self.address = address
        return self

    def environment(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "XDG_RUNTIME_DIR": self.runtime}

    def close(self):
        _stop(self.proc)


NO_CURSOR_THEME = "shingo-tests-no-cursor"
# The pointer pictures a program or sway may ask for.
NO_CURSOR_NAMES = ("left_ptr", "default", "arrow", "text", "xterm", "pointer", "hand2", "watch",
                   "wait", "left_side", "right_side", "top_side", "bottom_side",
                   "top_left_corner", "top_right_corner", "bottom_left_corner",
                   "bottom_right_corner")


def write_no_cursor_theme(folder, size=24):
    """An Xcursor theme NO_CURSOR_THEME in `folder` whose every cursor is
    one transparent pixel (Xcursor's file: a header, a table of contents
    with one image, the image's header and its one ARGB pixel)."""
    import struct
    image_type = 0xFFFD0002
    data = (struct.pack("<4sIII", b"Xcur", 16, 0x10000, 1)
            + struct.pack("<III", image_type, size, 16 + 12)
            + struct.pack("<9I", 36, image_type, size, 1, 1, 1, 0, 0, 0)
            + struct.pack("<I", 0))
    cursors = os.path.join(folder, NO_CURSOR_THEME, "cursors")
    os.makedirs(cursors, exist_ok=True)
    with open(os.path.join(folder, NO_CURSOR_THEME, "index.theme"), "w") as out:
        out.write("[Icon Theme]\nName=%s\n" % NO_CURSOR_THEME)
    for name in NO_CURSOR_NAMES:
        with open(os.path.join(cursors, name), "wb") as out:
            out.write(data)
    for top, dirs, files in os.walk(folder):
        for name in dirs:
            os.chmod(os.path.join(top, name), 0o755)
        for name in files:
            os.chmod(os.path.join(top, name), 0o644)


class SwayWayland(SwayXwayland):
    """The same sway with no X server at all, for Wayland clients: what the
    Wayland driver (wayland_seat.py) drives. `name` is the absolute path of
    its Wayland socket, which a client takes as WAYLAND_DISPLAY."""

    what = "sway"
    TOOLS = ("sway", "grim", "swaymsg", "wayland-scanner", "g++")
    # No hide_cursor here: sway takes the pointer's focus from the window
    # under it when it hides the cursor, and a click that follows then
    # reaches no window. grim leaves the cursor out of its pictures anyway
    # (unless asked with -c).
    # The pointer's pictures are empty (no_cursor_theme): on headless sway
    # the cursor is drawn into the output's picture, which grim reads
    # whole (-c or not), so a cursor left over a window would be part of
    # every picture of it, unlike on X, where GetImage leaves it out.
    # sway's own way, hide_cursor, takes the pointer's focus from the
    # window under it when it hides the cursor, and a click that followed
    # once reached no window.
    # The program's main window can be resized, so sway would tile it:
    # it floats, as under a stacking window manager, and keeps the size it
    # asks for. Alt+F4 is the compositor's close, as on the Xwayland desktop.
    # The output's mode is the layout's size times its scale, so that the
    # layout stays as large at every scale.
    CONFIG = """output HEADLESS-1 mode {mode_width}x{mode_height} position 0 0 scale {scale}
xwayland disable
seat * xcursor_theme {cursor_theme} 24
for_window [app_id="shingo"] floating enable
bindsym Mod1+F4 kill
exec sh -c 'echo "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" >display.new; mv display.new display'
"""

    def __init__(self, work, screen=SCREEN, scale=1):
        super().__init__(work, screen)
        self.scale = scale

    def config(self):
        return self.CONFIG.format(mode_width=self.width * self.scale,
                                  mode_height=self.height * self.scale, scale=self.scale,
                                  cursor_theme=NO_CURSOR_THEME)

    def _prepare(self):
        # In sway's home: the test desktop's own folder only root may enter.
        self.cursor_path = os.path.join(self.home, "icons")
        write_no_cursor_theme(self.cursor_path)

    def compositor_environment(self):
        return dict(super().compositor_environment(), XCURSOR_PATH=self.cursor_path)

    def cursor_environment(self):
        """What makes every client's pointer picture empty too."""
        return {"XCURSOR_PATH": self.cursor_path, "XCURSOR_THEME": NO_CURSOR_THEME}

    def set_scale(self, scale):
        """Gives the output another scale: programs started from now on
        meet it (and running ones are told, as wl_output.scale says)."""
        self.swaymsg("output HEADLESS-1 mode %dx%d scale %d"
                     % (self.width * scale, self.height * scale, scale))
        self.scale = scale

    def grab(self, x, y, w, h):
        return self._grim(x, y, w, h, self.scale)

    def _started(self):
        pass

    def _ready(self):
        if self.proc.poll() is not None:
            return False
        try:
            with open(os.path.join(self.home, "display")) as f:
                self.name = f.read().strip() or None
        except OSError:
            return False
        return self.name is not None and self.tool(["swaymsg", "-t", "get_version"]).returncode == 0


# Cursor names a compositor or a client asks a theme for: the arrow, the
# hand, the text beam, the edges and corners a window frame resizes by.
CURSOR_NAMES = """default left_ptr arrow top_left_arrow pointer hand1 hand2 text xterm move
grab grabbing fleur wait watch progress left_ptr_watch crosshair not-allowed no-drop
all-scroll col-resize row-resize ew-resize ns-resize nesw-resize nwse-resize n-resize
s-resize e-resize w-resize ne-resize nw-resize se-resize sw-resize top_side bottom_side
left_side right_side top_left_corner top_right_corner bottom_left_corner
bottom_right_corner sb_h_double_arrow sb_v_double_arrow context-menu help cell copy alias
dnd-move dnd-copy dnd-none zoom-in zoom-out vertical-text""".split()


def write_invisible_cursor_theme(folder, themes=("invisible", "Adwaita", "default")):
    """A cursor theme whose every cursor is one transparent pixel, under
    each of `themes`' names (mutter asks for GNOME's Adwaita, a client
    for XCURSOR_THEME or the default): mutter draws the cursor into its
    nested output, where it would cover whatever the pointer rests on."""
    import struct
    image_type = 0xFFFD0002
    size = 24
    header = struct.pack("<4sIII", b"Xcur", 16, 0x10000, 1)
    toc = struct.pack("<III", image_type, size, 16 + 12)
    image = struct.pack("<9I", 36, image_type, size, 1, 1, 1, 0, 0, 0) + b"\0\0\0\0"
    for theme in themes:
        cursors = os.path.join(folder, theme, "cursors")
        os.makedirs(cursors, exist_ok=True)
        for name in CURSOR_NAMES:
            with open(os.path.join(cursors, name), "wb") as out:
                out.write(header + toc + image)
    return {"XCURSOR_PATH": folder, "XCURSOR_THEME": themes[0]}


class MutterWayland:
    """GNOME's compositor as GNOME on Wayland runs it, but nested: mutter
    --nested --wayland --no-x11 draws its whole output into one window of
    an Xvfb of its own, and takes that window's X input as its seat's. So
    the output is read with GetImage and driven with XTest, while the
    program under test sees only the Wayland socket: no DISPLAY reaches
    it, and mutter starts no Xwayland (nothing could fall back to X).
    mutter needs a session bus; it gets the desktop's own. GSettings stay
    in memory (GNOME's defaults: Alt+F4 closes, a new window is centred
    and takes the focus). The cursor theme is an invisible one
    (write_invisible_cursor_theme), for mutter and for the programs
    started here alike. `name` is the absolute path of the Wayland socket,
    which a client takes as WAYLAND_DISPLAY; `display` is the X server's."""

    what = "mutter"
    SOCKET = "shingo-wayland-0"

    def __init__(self, work, screen=SCREEN, scale=1):
        self.work = work
        self.scale = scale
        # The output keeps the layout's size at every scale: its pixels,
        # and the X screen's, are that many times as many.
        width, height, depth = screen.split("x")
        self.screen = "%dx%dx%s" % (int(width) * scale, int(height) * scale, depth)
        self.x_server = None
        self.bus = None
        self.proc = None
        self.name = None
        self.output_window = None
        self.cursor_env = {}
        self.log = os.path.join(work, "mutter-wayland.log")

    @property
    def display(self):
        return self.x_server.name if self.x_server is not None else None

    def environment(self):
        """What the programs started on this desktop need of it."""
        return dict(self.bus.environment(), **self.cursor_env)

    def start(self):
        for tool in ("Xvfb", "mutter", "dbus-daemon"):
            if shutil.which(tool) is None:
                raise SetupError("%s is not installed" % tool)
        try:
            self.x_server = XServer(self.work, self.screen).start()
            self.bus = SessionBus(self.work).start()
            self.cursor_env = write_invisible_cursor_theme(os.path.join(self.work, "icons"))
            # The output is as large as the X screen (mutter's own is 800x600,
            # too small for the cases that enlarge the window).
            env = dict(os.environ, DISPLAY=self.x_server.name, GSETTINGS_BACKEND="memory",
                       NO_AT_BRIDGE="1", MUTTER_DEBUG_DUMMY_MODE_SPECS=self.screen.rsplit("x", 1)[0],
                       MUTTER_DEBUG_DUMMY_MONITOR_SCALES=str(self.scale), **self.environment())
            env.pop("WAYLAND_DISPLAY", None)
            with open(self.log, "wb") as log:
                self.proc = subprocess.Popen(
                    ["mutter", "--nested", "--wayland", "--no-x11", "--sm-disable",
                     "--wayland-display=%s" % self.SOCKET],
                    env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                    preexec_fn=die_with_parent)
            if not _wait_until(self._ready, START_TIMEOUT):
                raise SetupError("mutter (nested Wayland) did not start: %s" % self.log_tail())
        except BaseException:
            self.close()
            raise
        return self

    def _ready(self):
        if self.proc.poll() is not None:
            return False
        socket = os.path.join(self.bus.runtime, self.SOCKET)
        if not os.path.exists(socket):
            return False
        self.output_window = self._find_output_window()
        if self.output_window is None:
            return False
        self.name = socket
        return True

    def _find_output_window(self):
        """The id of mutter's mapped output window on the X server."""
        from Xlib import X
        from Xlib import display as xdisplay
        d = xdisplay.Display(self.x_server.name)
        try:
            for window in d.screen().root.query_tree().children:
                # mutter names it in _NET_WM_NAME only.
                name = window.get_full_property(d.intern_atom("_NET_WM_NAME"), X.AnyPropertyType)
                if name is not None and name.value in (b"mutter", "mutter") and \
                        window.get_attributes().map_state == X.IsViewable:
                    return window.id
            return None
        finally:
            d.close()

    def log_tail(self, lines=20):
        try:
            with open(self.log, errors="replace") as log:
                return "".join(log.readlines()[-lines:]).strip()
        except OSError:
            return ""

    def kill(self):
        self.close()

    def close(self):
        _stop(self.proc)
        self.proc = None
        for part in (self.bus, self.x_server):
            if part is not None:
                part.close()
        self.bus = self.x_server = None


def check_tools(wm="openbox", session_bus=False):
    """Raises SetupError naming the first missing tool."""
    # sway's own (SwayXwayland.start), nested mutter's (MutterWayland.start)
    sway = wm in ("sway", "sway-wayland", "mutter-wayland")
    tools = ([] if sway else ["Xvfb"]) + ([wm] if wm and not sway else []) \
        + (["dbus-daemon"] if session_bus else [])
    for tool in tools:
        if shutil.which(tool) is None:
            raise SetupError("%s is not installed" % tool)
    try:
        import Xlib  # noqa: F401
    except ImportError:
        raise SetupError("python3-xlib is not installed") from None


def wineprefix_module():
    """tests/windows/wineprefix.py, which owns how a Wine prefix is made."""
    if WINDOWS_TESTS not in sys.path:
        sys.path.insert(0, WINDOWS_TESTS)
    import wineprefix
    return wineprefix


class PrivateDesktop:
    """Xvfb, then a session bus when asked for (or when the window manager
    needs one), then the window manager `wm` ("openbox", the default, or
    "mutter"; None or False for none), then a Wine prefix when asked for;
    all ended, in the opposite order, by close(). With `wm` "sway", sway's
    Xwayland is the X server and sway manages its windows (SwayXwayland).
    While it is open, os.environ's DISPLAY names its server (and the bus's
    address is in os.environ too), so that what the tests start finds them."""

    def __init__(self, screen=SCREEN, wm="openbox", wine=False, session_bus=False, scale=1):
        self.screen = screen
        # The output's scale, on sway with no X server.
        self.scale = scale
        self.wm = "openbox" if wm is True else (wm or None)
        if self.wm is not None and self.wm not in WINDOW_MANAGERS and self.wm not in ("sway",) + WAYLAND_DESKTOPS:
            raise ValueError("unknown window manager %r" % wm)
        # mutter owns names on the session bus.
        session_bus = session_bus or self.wm == "mutter"
        self.wine = wine
        self.session_bus = session_bus
        self.work = None
        self.server = None
        self.window_manager = None
        self.bus = None
        self.prefix = None
        self._saved_env = {}

    @property
    def display(self):
        return self.server.name

    def features(self):
        """What this desktop offers the cases (harness.offer)."""
        if self.wm == "sway-wayland":
            return ("wayland",)
        if self.wm == "mutter-wayland":
            return MUTTER_WAYLAND_FEATURES
        return (X_FEATURES + STACKING_WM_FEATURES) if self.wm in WINDOW_MANAGERS else X_FEATURES

    def __enter__(self):
        return self.open()

    def __exit__(self, *exc):
        self.close()
        return False

    def _set_env(self, values):
        for key, value in values.items():
            self._saved_env.setdefault(key, os.environ.get(key))
            os.environ[key] = value

    def open(self):
        check_tools(self.wm, self.session_bus)
        self.work = tempfile.mkdtemp(prefix="shingo-desktop-")
        try:
            if self.wm == "sway-wayland":
                # Nothing may fall back to X: no DISPLAY at all.
                self.server = SwayWayland(self.work, self.screen, self.scale).start()
                self._set_env(dict(self.server.cursor_environment(), WAYLAND_DISPLAY=self.server.name))
                self._saved_env.setdefault("DISPLAY", os.environ.pop("DISPLAY", None))
            elif self.wm == "mutter-wayland":
                # The X server is mutter's, not the program's: no DISPLAY.
                self.server = MutterWayland(self.work, self.screen, self.scale).start()
                self._set_env(dict(self.server.environment(), WAYLAND_DISPLAY=self.server.name))
                self._saved_env.setdefault("DISPLAY", os.environ.pop("DISPLAY", None))
            else:
                # The program takes Wayland whenever WAYLAND_DISPLAY names
                # a compositor: on an X desktop nothing started here may
                # find the one of the session the tests run in.
                self._saved_env.setdefault("WAYLAND_DISPLAY", os.environ.pop("WAYLAND_DISPLAY", None))
                kind = SwayXwayland if self.wm == "sway" else XServer
                self.server = kind(self.work, self.screen).start()
                self._set_env({"DISPLAY": self.server.name})
            if self.session_bus and self.wm != "mutter-wayland":  # mutter's is the desktop's
                self.bus = SessionBus(self.work).start()
                self._set_env(self.bus.environment())
            if self.wm in WINDOW_MANAGERS:
                kind = WINDOW_MANAGERS[self.wm]
                self.window_manager = kind(self.work, self.server.name,
                                           self.bus.environment() if self.bus else None).start()
            if self.wine:
                self.prefix = wineprefix_module().WinePrefix(display=self.server.name)
                self.prefix.create()
        except BaseException:
            self.close()
            raise
        return self

    def env(self, extra=None):
        """The environment for a command run on this desktop."""
        env = self.prefix.env() if self.prefix is not None else dict(os.environ)
        env["WAYLAND_DISPLAY" if self.wm in WAYLAND_DESKTOPS else "DISPLAY"] = self.server.name
        if self.wm == "mutter-wayland":
            env.update(self.server.environment())
        if self.bus is not None:
            env.update(self.bus.environment())
        env.update(extra or {})
        return env

    def close(self):
        """Ends everything it started, newest first. Safe to call twice."""
        if self.prefix is not None:
            self.prefix.close()
            self.prefix = None
        for part in (self.window_manager, self.bus, self.server):
            if part is not None:
                part.close()
        self.bus = self.window_manager = self.server = None
        for key, value in self._saved_env.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value
        self._saved_env = {}
        if self.work is not None:
            shutil.rmtree(self.work, ignore_errors=True)
            self.work = None


def main(argv):
    parser = argparse.ArgumentParser(description="Runs a command on a private desktop.")
    parser.add_argument("--no-wm", action="store_true", help="no window manager")
    parser.add_argument("--wm", choices=sorted(WINDOW_MANAGERS) + ["sway"] + list(WAYLAND_DESKTOPS), default="openbox",
                        help="the window manager (openbox unless told)")
    parser.add_argument("--screen", default=SCREEN, help="Xvfb's screen, WxHxDEPTH")
    parser.add_argument("--wine", action="store_true", help="a fresh Wine prefix too")
    parser.add_argument("--session-bus", action="store_true", help="a D-Bus session of its own")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    # A stop request still ends everything started here (the finally below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    desktop = PrivateDesktop(args.screen, wm=None if args.no_wm else args.wm, wine=args.wine,
                             session_bus=args.session_bus)
    try:
        desktop.open()
    except SetupError as error:
        print("private desktop: %s" % error, file=sys.stderr)
        return 1
    try:
        proc = subprocess.Popen(command, env=desktop.env())
        try:
            return proc.wait()
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    finally:
        desktop.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
