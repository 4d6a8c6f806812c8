"""The Wayland driver's input and output on headless sway (private_desktop's
SwayWayland), whose seat has no keyboard or pointer of its own:

    seat = WaylandSeat(compositor).start()
    seat.key("A-c"); seat.click(x, y); seat.grab(x, y, w, h)
    seat.windows()            # xdg_shell windows: app_id, rect, focused
    seat.close()

- The keyboard: our own zwp_virtual_keyboard_v1 client
  (wayland/virtual_keyboard.cpp) with the US keymap, alive for the whole
  run (without a keyboard no client gets the keyboard focus) and fed a
  line per key, answered once sway has it. Shift+Tab is ISO_Left_Tab, as
  on a real keyboard.
- The pointer: our own zwlr_virtual_pointer_v1 client
  (wayland/virtual_pointer.cpp), alive for the whole run too and fed a
  line per motion or button.
  Both are built here on first use with wayland-scanner from the
  protocols' XML.
- The screen: grim, in layout coordinates, at the output's scale.
- Geometry: `swaymsg -t get_tree`.
"""

import os
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Each client: its source, its protocol's XML, the header it includes and
# the libraries it links besides libwayland-client.
CLIENTS = {
    "virtual_pointer": ("virtual_pointer.cpp", "wlr-virtual-pointer-unstable-v1.xml",
                        "wlr-virtual-pointer-unstable-v1-client-protocol.h", []),
    "virtual_keyboard": ("virtual_keyboard.cpp", "virtual-keyboard-unstable-v1.xml",
                         "virtual-keyboard-unstable-v1-client-protocol.h", ["-lxkbcommon"]),
}
BTN_LEFT = 272
# Linux's codes for X's buttons 1, 2 and 3 (left, middle, right).
BUTTONS = {1: BTN_LEFT, 2: 274, 3: 273}
# The keyboard's names for the modifiers of the suite's key chords
# (harness.XSession.key).
MODIFIERS = {"S": "shift", "C": "ctrl", "A": "alt"}
# Keysym names of the characters type() types that are not their own.
CHARACTER_KEYS = {" ": "space", "\n": "Return", "\t": "Tab"}


def build_client(folder, name):
    """Compiles one of CLIENTS into `folder`; returns its path."""
    source, xml, header, libraries = CLIENTS[name]
    protocol = os.path.join(HERE, "wayland", xml)
    code = os.path.join(folder, name + "-protocol.c")
    code_object = code[:-2] + ".o"
    program = os.path.join(folder, name)
    for argv in (["wayland-scanner", "client-header", protocol, os.path.join(folder, header)],
                 ["wayland-scanner", "private-code", protocol, code],
                 ["gcc", "-c", code, "-o", code_object],
                 ["g++", "-std=c++20", "-O1", "-Wall", "-Wextra", "-Werror", "-I", folder,
                  os.path.join(HERE, "wayland", source), code_object, "-lwayland-client",
                  *libraries, "-o", program]):
        done = subprocess.run(argv, capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError("%s: %s" % (" ".join(argv[:2]), done.stderr.strip()))
    return program


def start_client(program, env):
    """Starts a client that says "ready" once it is on the seat."""
    proc = subprocess.Popen([program], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, bufsize=1)
    ready = proc.stdout.readline().strip()
    if ready != "ready":
        raise RuntimeError("%s did not start: %s%s" % (os.path.basename(program), ready,
                                                       proc.stderr.read()))
    return proc


def ask(proc, line):
    proc.stdin.write(line + "\n")
    answer = proc.stdout.readline().strip()
    if answer != "ok":
        raise RuntimeError("%s answered %r to %r" % (proc.args[0], answer, line))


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
        self.keyboard = start_client(build_client(self.folder, "virtual_keyboard"), self._env())
        self.pointer = start_client(build_client(self.folder, "virtual_pointer"), self._env())
        return self

    # -- the keyboard

    def key(self, chord):
        """One key: a keysym name with the prefixes S- (Shift), C- (Control)
        and A- (Alt) of harness.XSession.key; a capital letter comes with
        Shift held."""
        modifiers = []
        while len(chord) > 2 and chord[1] == "-" and chord[0] in MODIFIERS:
            modifiers.append(MODIFIERS[chord[0]])
            chord = chord[2:]
        ask(self.keyboard, " ".join(["key", chord] + modifiers))

    def hold_key(self, name):
        """Presses the key that gives keysym `name` and keeps it down."""
        ask(self.keyboard, "down " + name)

    def let_go_key(self, name):
        ask(self.keyboard, "up " + name)

    def type(self, text):
        for character in text:
            self.key(CHARACTER_KEYS.get(character, character))

    # -- the pointer

    def _pointer(self, line):
        ask(self.pointer, line)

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
            if proc is not None:
                for stream in (proc.stdout, proc.stderr):
                    if stream is not None:
                        stream.close()
        self.pointer = self.keyboard = None
        if self.folder is not None:
            import shutil
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None
