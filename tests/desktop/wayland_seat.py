"""The Wayland driver's input and output on headless sway (private_desktop's
SwayWayland), whose seat has no keyboard or pointer of its own:

    seat = WaylandSeat(compositor).start()
    seat.key("A-c"); seat.click(x, y); seat.grab(x, y, w, h)
    seat.windows()            # xdg_shell windows: app_id, rect, focused
    seat.close()

- The keyboard: a wtype that holds Shift_L's release off for a day keeps
  a virtual keyboard on the seat for the whole run (without one, no
  client gets keyboard focus); each key is then a short wtype of its own.
  wtype sends a keymap of its own: a client reads keysyms, never keycodes.
  It has no ISO_Left_Tab: Shift+Tab arrives as Tab with Shift held.
- The pointer: our own zwlr_virtual_pointer_v1 client
  (wayland/virtual_pointer.cpp, built here on first use with
  wayland-scanner from the protocol's XML), alive for the whole run and
  fed a line per motion or button; each is answered once sway has it.
- The screen: grim, in layout coordinates, at the output's scale.
- Geometry: `swaymsg -t get_tree`.
"""

import os
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
POINTER_SOURCE = os.path.join(HERE, "wayland", "virtual_pointer.cpp")
POINTER_PROTOCOL = os.path.join(HERE, "wayland", "wlr-virtual-pointer-unstable-v1.xml")
PROTOCOL_HEADER = "wlr-virtual-pointer-unstable-v1-client-protocol.h"
BTN_LEFT = 272
# Linux's codes for X's buttons 1, 2 and 3 (left, middle, right).
BUTTONS = {1: BTN_LEFT, 2: 274, 3: 273}
# wtype's names for the modifiers of the suite's key chords (harness.XSession.key).
MODIFIERS = {"S": "shift", "C": "ctrl", "A": "alt"}


def build_pointer(folder):
    """Compiles the virtual pointer client into `folder`; returns its path."""
    header = os.path.join(folder, PROTOCOL_HEADER)
    code = os.path.join(folder, "wlr-virtual-pointer-protocol.c")
    code_object = code[:-2] + ".o"
    program = os.path.join(folder, "virtual_pointer")
    for argv in (["wayland-scanner", "client-header", POINTER_PROTOCOL, header],
                 ["wayland-scanner", "private-code", POINTER_PROTOCOL, code],
                 ["gcc", "-c", code, "-o", code_object],
                 ["g++", "-std=c++20", "-O1", "-Wall", "-Wextra", "-Werror", "-I", folder,
                  POINTER_SOURCE, code_object, "-lwayland-client", "-o", program]):
        done = subprocess.run(argv, capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError("%s: %s" % (" ".join(argv[:2]), done.stderr.strip()))
    return program


class WaylandSeat:

    def __init__(self, compositor):
        self.compositor = compositor
        self.folder = None
        self.keyboard = None
        self.pointer = None

    def _env(self):
        env = dict(os.environ, **self.compositor.wayland_environment())
        env.pop("DISPLAY", None)
        return env

    def start(self):
        self.folder = tempfile.mkdtemp(prefix="shingo-seat-")
        program = build_pointer(self.folder)
        self.keyboard = subprocess.Popen(["wtype", "-s", "86400000", "-k", "Shift_L"],
                                         env=self._env(), stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pointer = subprocess.Popen([program], env=self._env(), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        bufsize=1)
        ready = self.pointer.stdout.readline().strip()
        if ready != "ready":
            raise RuntimeError("the virtual pointer did not start: %s%s"
                               % (ready, self.pointer.stderr.read()))
        return self

    # -- the keyboard

    def key(self, chord):
        self._wtype(self.chord_arguments(chord), chord)

    def keys_from_one_keyboard(self, chords, gap_ms):
        """The keys one after another, `gap_ms` apart, from one virtual
        keyboard (one wtype), the first `gap_ms` after the keyboard is
        there (and its keymap has been handed on)."""
        argv = []
        for chord in chords:
            argv += ["-s", str(gap_ms)] + self.chord_arguments(chord)
        self._wtype(argv, " ".join(chords))

    def _wtype(self, arguments, what):
        done = subprocess.run(["wtype"] + arguments, env=self._env(), capture_output=True,
                              text=True, timeout=30)
        if done.returncode != 0:
            raise RuntimeError("wtype %s: %s" % (what, done.stderr.strip()))

    def chord_arguments(self, chord):
        """wtype's arguments for one key of harness.XSession.key's kind."""
        modifiers = []
        while len(chord) > 2 and chord[1] == "-" and chord[0] in MODIFIERS:
            modifiers.append(MODIFIERS[chord[0]])
            chord = chord[2:]
        # A capital letter comes with Shift held, as a keyboard types it
        # (wtype alone would send its keysym with no modifier).
        if len(chord) == 1 and chord.isupper() and "shift" not in modifiers:
            modifiers.append("shift")
        argv = []
        for m in modifiers:
            argv += ["-M", m]
        argv += ["-k", chord] if len(chord) > 1 else [chord]
        for m in reversed(modifiers):
            argv += ["-m", m]
        return argv

    def type(self, text):
        done = subprocess.run(["wtype", text], env=self._env(), capture_output=True, text=True,
                              timeout=30)
        if done.returncode != 0:
            raise RuntimeError("wtype: %s" % done.stderr.strip())

    # -- the pointer

    def _pointer(self, line):
        self.pointer.stdin.write(line + "\n")
        answer = self.pointer.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError("the virtual pointer answered %r to %r" % (answer, line))

    # Positions are in the layout's units over `fraction`: at an output
    # scale of 2, x = 3 with fraction 2 is the output's fourth pixel
    # (absolute motion is a share of the whole layout).
    def move(self, x, y, fraction=1):
        width, height = self.compositor.width * fraction, self.compositor.height * fraction
        self._pointer("move %d %d %d %d" % (x, y, width, height))

    def press(self, button=BTN_LEFT):
        self._pointer("press %d" % button)

    def release(self, button=BTN_LEFT):
        self._pointer("release %d" % button)

    def click(self, x, y, button=BTN_LEFT, fraction=1):
        width, height = self.compositor.width * fraction, self.compositor.height * fraction
        self._pointer("click %d %d %d %d %d" % (x, y, width, height, button))

    # -- what the compositor shows

    def grab(self, x, y, w, h):
        import harness
        width, height, rgb = self.compositor.grab(x, y, w, h)
        return harness.Image(width, height, rgb)

    def windows(self):
        """The xdg_shell windows: dicts with app_id, name, rect (the
        surface's, in layout coordinates), focused and pid."""
        found = []

        def walk(node, origin=None):
            if node.get("shell") == "xdg_shell":
                rect, inner = node["rect"], node["window_rect"]
                found.append({"app_id": node.get("app_id"), "name": node.get("name"),
                              "focused": node.get("focused"), "pid": node.get("pid"),
                              "rect": (rect["x"] + inner["x"], rect["y"] + inner["y"],
                                       inner["width"], inner["height"])})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.compositor.tree())
        return found

    def window_of(self, pid, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for w in self.windows():
                if w["pid"] == pid:
                    return w
            time.sleep(0.05)
        return None

    def close(self):
        for proc in (self.pointer, self.keyboard):
            if proc is not None and proc.poll() is None:
                if proc.stdin is not None:
                    proc.stdin.close()
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.pointer = self.keyboard = None
        if self.folder is not None:
            import shutil
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None
