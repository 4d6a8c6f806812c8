"""A private desktop with a screen reader: Xvfb, openbox, a session bus of
its own, and Debian's Orca on it, whose speech is read back from its debug
log. Keys go in through XTest, as a user's would.

Sections:
  Desktop    the X server, the window manager and the session bus (or, in
             WaylandDesktop, headless sway)
  Orca       the screen reader and what it said
  keys       XTest key presses by keysym name
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK
from Xlib import display as xdisplay
from Xlib.ext import xtest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "desktop"))

from harness import wait_for  # noqa: E402
OPENBOX_RC = os.path.join(TOP, "tests", "desktop", "openbox-rc.xml")
PYTHON = "/usr/bin/python3"  # Debian's, which has Orca's modules and python3-xlib


# ---------------------------------------------------------------- Desktop


class Desktop:
    """Xvfb, openbox and a session bus, each with nothing of the user's:
    a temporary HOME and XDG folders, settings kept in memory, an English
    locale, no speech server (SPEECHD_CMD=/bin/false)."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="shingo-screenreader-")
        self.processes = []
        self.env = None
        self.x = None

    def environment(self):
        """The environment of everything started here: nothing of the
        user's session."""
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "runtime")
        for folder in (home, runtime):
            os.makedirs(folder, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "AT_SPI", "XDG_", "GNOME_", "QT_", "GTK_", "LC_"))
               and k not in ("NO_AT_BRIDGE", "DISPLAY", "WAYLAND_DISPLAY", "LANG", "LANGUAGE", "HOME")}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), GSETTINGS_BACKEND="memory",
                   SPEECHD_CMD="/bin/false", LANG="C.UTF-8", LANGUAGE="en")
        return env

    def screen_reader_environment(self):
        return self.env

    def start(self):
        env = self.environment()
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset", "+extension", "XTEST"],
                                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.processes.append(xvfb)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        env["DISPLAY"] = ":" + number.decode().strip()
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=env, capture_output=True, text=True, check=True)
        address, pid = bus.stdout.split()[:2]
        self.bus_pid = int(pid)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env = env
        self.x = xdisplay.Display(env["DISPLAY"])
        self.spawn(["openbox", "--sm-disable", "--config-file", OPENBOX_RC])
        wm_check = self.x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        if not wait_for(lambda: self.x.screen().root.get_full_property(wm_check, X.AnyPropertyType), 15):
            raise RuntimeError("openbox did not start")
        return self

    def spawn(self, argv, **kwargs):
        options = dict(env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, cwd=self.work)
        options.update(kwargs)
        process = subprocess.Popen(argv, **options)
        self.processes.append(process)
        return process

    def name_has_owner(self, name):
        """Asks the bus daemon itself, which never starts the name's
        service (asking org.a11y.Bus would start a second launcher)."""
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                             env=self.env, capture_output=True, text=True)
        return out.returncode == 0 and "boolean true" in out.stdout

    def stop(self):
        if self.x is not None:
            self.x.close()
            self.x = None
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        try:
            os.kill(self.bus_pid, signal.SIGTERM)
        except (AttributeError, ProcessLookupError):
            pass
        shutil.rmtree(self.work, ignore_errors=True)

    # -- keys

    def key(self, name):
        """Presses and releases one key, with modifiers written before it:
        "Tab", "S-Tab" (Shift), "Insert+h" (held Insert, Orca's key),
        "KP_Enter"."""
        held = []
        if "+" in name and len(name) > 1:
            *mods, name = name.split("+")
            held += mods
        if name.startswith("S-"):
            held.append("Shift_L")
            name = name[2:]
        codes = [self._code(k) for k in held] + [self._code(name)]
        for code in codes:
            xtest.fake_input(self.x, X.KeyPress, code)
            self.x.sync()
            time.sleep(0.03)
        for code in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, code)
            self.x.sync()
            time.sleep(0.03)

    def _code(self, name):
        keysym = XK.string_to_keysym(name)
        code = self.x.keysym_to_keycode(keysym)
        if not code:
            raise ValueError("no key for %r" % name)
        return code


class WaylandDesktop(Desktop):
    """Headless sway (tests/desktop/private_desktop.SwayXwayland) and a
    session bus: the program and the GTK reference draw on Wayland, with
    no DISPLAY; Orca gets sway's Xwayland as its DISPLAY, as on GNOME on
    Wayland, where Xwayland is there: Orca 43 reads and rewrites the X
    keymap for its modifier keys as it starts (xkbcomp $DISPLAY), and
    without an X display it ends at once (KeyError: 'DISPLAY'). Keys go
    through the suite's Wayland seat (wayland_seat.py): to the compositor,
    which hands them to the focused window, whose toolkit tells the
    screen reader of them (and drops those it consumes)."""

    def start(self):
        import private_desktop
        import wayland_seat
        env = self.environment()
        self.sway = private_desktop.SwayXwayland(self.work).start()
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=env, capture_output=True, text=True, check=True)
        address, pid = bus.stdout.split()[:2]
        self.bus_pid = int(pid)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        wayland = self.sway.wayland_environment()
        env["WAYLAND_DISPLAY"] = os.path.join(self.sway.runtime, wayland["WAYLAND_DISPLAY"])
        self.env = env
        self.seat = wayland_seat.WaylandSeat(self.sway).start()
        return self

    def screen_reader_environment(self):
        return dict(self.env, DISPLAY=self.sway.name)

    def stop(self):
        seat, self.seat = getattr(self, "seat", None), None
        if seat is not None:
            seat.close()
        super().stop()
        self.sway.close()

    def key(self, name):
        if "+" in name and len(name) > 1:
            raise ValueError("no held keys but Shift on Wayland here: %r" % name)
        self.seat.key(name)


# ---------------------------------------------------------------- Orca


SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{")


class Orca:
    """Orca on the desktop's bus, started through run_screen_reader.py so
    that its debug log is written line by line."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.log = os.path.join(desktop.work, "orca-debug.txt")
        self.process = None
        self.mark = 0

    def start(self, timeout=60):
        open(self.log, "w").close()
        # Orca ends every other process of its user named "orca" as it
        # starts (and --replace waits until they are gone): on a machine
        # where several suites run at once, each Orca would kill the others.
        # In a PID namespace of its own it sees only itself; --kill-child
        # ends it with the wrapper.
        self.process = self.desktop.spawn(["unshare", "--pid", "--mount-proc", "--kill-child=SIGTERM",
                                           PYTHON, os.path.join(HERE, "run_screen_reader.py"), self.log,
                                           "--replace"], env=self.desktop.screen_reader_environment())
        if not wait_for(lambda: self.desktop.name_has_owner("org.a11y.Bus"), timeout):
            raise RuntimeError("Orca started no accessibility bus launcher:\n" + self.tail())
        # Orca's start-up ends with its welcome; from then on it listens.
        if not wait_for(lambda: self.process.poll() is not None or self.said_since(0), timeout):
            raise RuntimeError("Orca said nothing on starting:\n" + self.tail())
        if self.process.poll() is not None:
            raise RuntimeError("Orca ended with status %s:\n%s" % (self.process.returncode, self.tail()))
        time.sleep(1.0)
        self.mark_now()
        return self

    def lines(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def tail(self, count=40):
        return "\n".join(self.lines()[-count:])

    def said_since(self, mark):
        return [m.group(1) for line in self.lines()[mark:] for m in [SPEECH.search(line)] if m]

    def mark_now(self):
        self.mark = len(self.lines())

    def heard(self, settle=1.5, timeout=10):
        """What Orca said since the last call, once it has been quiet for
        `settle` seconds (or `timeout` has passed)."""
        deadline = time.monotonic() + timeout
        last = None
        quiet_since = time.monotonic()
        while time.monotonic() < deadline:
            now = self.said_since(self.mark)
            if now != last:
                last, quiet_since = now, time.monotonic()
            elif now and time.monotonic() - quiet_since >= settle:
                break
            time.sleep(0.05)
        self.mark_now()
        return last or []

    def keys_received(self, since):
        """The key presses Orca was offered, by keysym name, since the log
        line `since`."""
        found = []
        for line in self.lines()[since:]:
            m = re.search(r"KEYBOARD_EVENT.*?\bPRESS\b|event_string: (\S+)", line)
            if m and m.group(1):
                found.append(m.group(1))
        return found
