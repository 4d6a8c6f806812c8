"""Drives the real shingo program on an X display for the desktop tests.

Everything here goes through the X server, the way a user's eyes and hands
would: windows are found through the window manager's client list, pixels are
read back with GetImage, and input is faked with XTest. Nothing reaches into
the program.

Sections:
  waiting    polling a condition with a deadline
  Image      pixels read back from the server, cropping, comparing, PNG output
  XSession   the connection: atoms, properties, window-manager requests, input
  App        one running program: its window, its pixels, its exit status
  Layout     where the window's parts are, and the colours they show
  drivers    the platform: the X11 program here, the Windows program under
             Wine in tests/windows/windesk.py; `only` marks a test as one
             platform's
  window manager  a check before each case that the window manager still
             manages windows, and a new one when it does not
  DesktopCase  the unittest base class with launch and artifact helpers
"""

import os
import re
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

import sys

from Xlib import X, XK, Xatom, Xutil
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

HERE = os.path.dirname(os.path.abspath(__file__))
ARTIFACTS = os.path.join(HERE, "artifacts")

# ---------------------------------------------------------------- waiting

POLL = 0.02


def wait_for(probe, timeout, interval=POLL):
    """Calls probe() every `interval` seconds until it returns something true
    or `timeout` seconds have passed; returns its last answer either way, so
    the caller can assert on it and show what was seen."""
    deadline = time.monotonic() + timeout
    while True:
        answer = probe()
        if answer or time.monotonic() >= deadline:
            return answer
        time.sleep(interval)


# ---------------------------------------------------------------- Image


class Image:
    """A rectangle of 24-bit pixels, packed RGB, rows top to bottom."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, w, h):
        rows = []
        for row in range(y, y + h):
            start = (row * self.width + x) * 3
            rows.append(self.rgb[start:start + w * 3])
        return Image(w, h, b"".join(rows))

    def __eq__(self, other):
        return (isinstance(other, Image) and self.width == other.width
                and self.height == other.height and self.rgb == other.rgb)

    def __hash__(self):
        return hash((self.width, self.height, self.rgb))

    def uniform(self):
        return self.rgb == self.rgb[:3] * (self.width * self.height)

    def differing_pixels(self, other, limit=5):
        """Up to `limit` (x, y, mine, theirs) where the two images differ."""
        found = []
        for y in range(min(self.height, other.height)):
            for x in range(min(self.width, other.width)):
                if self.pixel(x, y) != other.pixel(x, y):
                    found.append((x, y, self.pixel(x, y), other.pixel(x, y)))
                    if len(found) >= limit:
                        return found
        return found

    def ink(self, threshold=100):
        """The set of (x, y) whose every channel is below `threshold`: the
        dark pixels of black text or outlines on the light button face."""
        points = set()
        rgb = self.rgb
        for y in range(self.height):
            base = y * self.width * 3
            for x in range(self.width):
                i = base + x * 3
                if rgb[i] < threshold and rgb[i + 1] < threshold and rgb[i + 2] < threshold:
                    points.add((x, y))
        return points

    def save_png(self, path):
        raw = b"".join(b"\x00" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
                       for y in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                      + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def connected_components(points):
    """Groups a set of (x, y) into 8-connected components."""
    remaining = set(points)
    groups = []
    while remaining:
        seed = remaining.pop()
        group = [seed]
        stack = [seed]
        while stack:
            x, y = stack.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    n = (x + dx, y + dy)
                    if n in remaining:
                        remaining.remove(n)
                        group.append(n)
                        stack.append(n)
        groups.append(group)
    return groups


def hollow_boxes(points):
    """Components of `points` that look like the empty rectangle a font draws
    for a character it lacks: a closed outline around an empty inside."""
    boxes = []
    for group in connected_components(points):
        xs = [p[0] for p in group]
        ys = [p[1] for p in group]
        left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
        w, h = right - left + 1, bottom - top + 1
        if w < 5 or h < 8:
            continue
        members = set(group)
        border = [(x, top) for x in range(left, right + 1)] + \
                 [(x, bottom) for x in range(left, right + 1)] + \
                 [(left, y) for y in range(top, bottom + 1)] + \
                 [(right, y) for y in range(top, bottom + 1)]
        border_fill = sum(p in members for p in border) / len(border)
        inside = [(x, y) for x in range(left + 2, right - 1) for y in range(top + 2, bottom - 1)]
        inside_fill = sum(p in members for p in inside) / len(inside) if inside else 0.0
        if border_fill > 0.85 and inside_fill < 0.08:
            boxes.append((left, top, w, h))
    return boxes


# ---------------------------------------------------------------- XSession


class XSession:
    """One connection to the display named by $DISPLAY, shared by all tests."""

    def __init__(self):
        self.display = xdisplay.Display()
        self.screen = self.display.screen()
        self.root = self.screen.root
        self._atoms = {}
        if not self.display.has_extension("XTEST"):
            raise RuntimeError("the X server has no XTEST extension; input cannot be faked")
        self._image_format = self._find_image_format()

    # -- atoms and properties

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.display.intern_atom(name)
        return self._atoms[name]

    def prop(self, window, name, kind=X.AnyPropertyType):
        try:
            reply = window.get_full_property(self.atom(name), kind)
        except (xerror.BadWindow, xerror.BadDrawable, xerror.BadValue):
            return None
        return None if reply is None else reply.value

    def text_prop(self, window, name):
        value = self.prop(window, name)
        if value is None:
            return None
        if isinstance(value, bytes):
            return value.decode("utf-8", "replace")
        return str(value)

    def title(self, window):
        """The title that a window manager shows: _NET_WM_NAME, else WM_NAME."""
        title = self.text_prop(window, "_NET_WM_NAME")
        return title if title is not None else self.text_prop(window, "WM_NAME")

    def set_resources(self, text):
        """Replaces RESOURCE_MANAGER on the root window (what `xrdb -load`
        does); None removes it. Programs read it when they connect."""
        if text is None:
            self.root.delete_property(self.atom("RESOURCE_MANAGER"))
        else:
            self.root.change_property(self.atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                                      text.encode("utf-8"))
        self.display.sync()

    # -- windows

    def client_list(self):
        value = self.prop(self.root, "_NET_CLIENT_LIST")
        return [self.display.create_resource_object("window", w) for w in (value or [])]

    def active_window(self):
        value = self.prop(self.root, "_NET_ACTIVE_WINDOW")
        return value[0] if value is not None and len(value) else None

    def pid_of(self, window):
        """The process that owns `window`, from _NET_WM_PID; None if the
        window does not say."""
        value = self.prop(window, "_NET_WM_PID")
        return int(value[0]) if value is not None and len(value) else None

    def input_focus_id(self):
        focus = self.display.get_input_focus().focus
        return focus if isinstance(focus, int) else focus.id

    def has_input_focus(self, window):
        """Whether the keyboard focus is on `window` or inside it."""
        focus = self.input_focus_id()
        while focus not in (0, 1, self.root.id):  # None, PointerRoot
            if focus == window.id:
                return True
            try:
                parent = self.display.create_resource_object("window", focus).query_tree().parent
            except (xerror.BadWindow, xerror.BadDrawable):
                return False
            focus = parent.id if parent is not None else 0
        return False

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except (xerror.BadWindow, xerror.BadDrawable):
            return False

    def minimised(self, window):
        """Whether the window manager has minimised `window`: WM_STATE
        Iconic and the window no longer on screen. A window manager that
        composites (mutter) keeps a minimised window mapped and says
        _NET_WM_STATE_HIDDEN instead of unmapping it."""
        if self.wm_state(window) != 3:
            return False
        return not self.viewable(window) or "_NET_WM_STATE_HIDDEN" in self.net_wm_state(window)

    def shown_normally(self, window):
        """Whether `window` is mapped, in WM_STATE Normal and not hidden."""
        return (self.viewable(window) and self.wm_state(window) == 1
                and "_NET_WM_STATE_HIDDEN" not in self.net_wm_state(window))

    def exists(self, window):
        try:
            window.get_geometry()
            return True
        except (xerror.BadWindow, xerror.BadDrawable):
            return False

    def frame_of(self, window):
        """The window manager's frame around `window`: its ancestor just
        below the root."""
        current = window
        while True:
            parent = current.query_tree().parent
            if parent is None or parent.id == self.root.id or parent.id == 0:
                return current
            current = parent

    def root_rect(self, window):
        """(x, y, width, height) of `window` in root coordinates."""
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return (-origin.x, -origin.y, geometry.width, geometry.height)

    def title_buttons(self, window):
        """The mapped small windows on the frame's title bar, left to right,
        as root rectangles. With the title layout NLIMC the last three are
        iconify, maximise and close."""
        frame = self.frame_of(window)
        fx, fy, fw, _ = self.root_rect(frame)
        found = []

        def walk(w):
            for child in w.query_tree().children:
                if not self.viewable(child):
                    continue
                x, y, cw, ch = self.root_rect(child)
                if (y < self.root_rect(window)[1] and 8 <= cw <= 40 and 8 <= ch <= 40
                        and x > fx + fw // 2):
                    found.append((x, y, cw, ch))
                walk(child)

        walk(frame)
        return sorted(set(found))

    def close_box(self, window):
        """The centre of the close box on `window`'s title bar, in root
        coordinates, or None. openbox makes each title-bar button a small
        window of its own (the title layout NLIMC ends with the close box);
        mutter draws its buttons on the frame window, with the close box
        (GNOME's only button by default) at the right end of the title
        bar: there it is found by the dark pixels of its cross in the
        title bar's rightmost square."""
        buttons = self.title_buttons(window)
        if len(buttons) >= 3:
            x, y, w, h = buttons[-1]
            return (x + w // 2, y + h // 2)
        extents = self.prop(window, "_NET_FRAME_EXTENTS")
        if extents is None or len(extents) < 4 or extents[2] < 16:
            return None
        title = extents[2]
        cx, cy, cw, _ = self.root_rect(window)
        square = self.grab(cx + cw - title, cy - title, title, title)
        ink = square.ink(threshold=110)
        if not ink:
            return None
        xs = [p[0] for p in ink]
        ys = [p[1] for p in ink]
        return (cx + cw - title + (min(xs) + max(xs)) // 2, cy - title + (min(ys) + max(ys)) // 2)

    # -- window-manager requests (what a pager or a taskbar sends)

    def _to_root(self, window, kind, data):
        message = xevent.ClientMessage(window=window, client_type=self.atom(kind),
                                       data=(32, (list(data) + [0] * 5)[:5]))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask
                             | X.SubstructureNotifyMask)
        self.display.sync()

    def request_close(self, window):
        self._to_root(window, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])

    def send_delete_window(self, window):
        """WM_DELETE_WINDOW, straight to the window: what the window manager
        sends when the user clicks the close box."""
        message = xevent.ClientMessage(
            window=window, client_type=self.atom("WM_PROTOCOLS"),
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=0)
        self.display.sync()

    def set_maximized(self, window, on):
        self._to_root(window, "_NET_WM_STATE",
                      [1 if on else 0, self.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                       self.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2])

    def iconify(self, window):
        self._to_root(window, "WM_CHANGE_STATE", [3])  # IconicState

    def activate(self, window):
        self._to_root(window, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])

    def resize(self, window, width, height):
        flags = 1 | (1 << 10) | (1 << 11) | (2 << 12)  # north-west gravity, w, h, from a pager
        self._to_root(window, "_NET_MOVERESIZE_WINDOW", [flags, 0, 0, width, height])

    def size_hints_text(self, window):
        """The window's WM_NORMAL_HINTS limits in words, for failure messages."""
        try:
            hints = window.get_wm_normal_hints()
        except xerror.XError:
            return "no WM_NORMAL_HINTS"
        if hints is None:
            return "no WM_NORMAL_HINTS"
        parts = []
        if hints.flags & 16:  # PMinSize
            parts.append("minimum %dx%d" % (hints.min_width, hints.min_height))
        if hints.flags & 32:  # PMaxSize
            parts.append("maximum %dx%d" % (hints.max_width, hints.max_height))
        return "WM_NORMAL_HINTS " + (", ".join(parts) if parts else "without size limits")

    def wm_state(self, window):
        value = self.prop(window, "WM_STATE")
        return int(value[0]) if value is not None and len(value) else None

    def net_wm_state(self, window):
        value = self.prop(window, "_NET_WM_STATE")
        names = set()
        for atom in value or []:
            names.add(self.display.get_atom_name(atom))
        return names

    # -- pixels

    def _find_image_format(self):
        depth = self.screen.root_depth
        for fmt in self.display.display.info.pixmap_formats:
            if fmt.depth == depth:
                bpp, pad = fmt.bits_per_pixel, fmt.scanline_pad
                break
        else:
            raise RuntimeError("no pixmap format for depth %d" % depth)
        visual = next(v for d in self.screen.allowed_depths if d.depth == depth
                      for v in d.visuals if v.visual_id == self.screen.root_visual)
        if depth != 24 or bpp not in (24, 32) or visual.red_mask != 0xFF0000 \
                or visual.green_mask != 0x00FF00 or visual.blue_mask != 0x0000FF:
            raise RuntimeError("the tests need a 24-bit TrueColor screen (Xvfb -screen 0 WxHx24)")
        lsb = self.display.display.info.image_byte_order == X.LSBFirst
        return bpp, pad, lsb

    def grab(self, x, y, w, h, drawable=None):
        """The screen's pixels in a root rectangle, as the user sees them;
        with `drawable`, that window's own pixels in its rectangle instead
        (under a compositing manager, what the window has drawn, whether
        or not the compositor has put it on the screen yet)."""
        bpp, pad, lsb = self._image_format
        reply = (drawable or self.root).get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        data = reply.data
        step = bpp // 8
        stride = ((w * bpp + pad - 1) // pad) * pad // 8
        if stride != w * step:
            data = b"".join(data[r * stride:r * stride + w * step] for r in range(h))
        rgb = bytearray(w * h * 3)
        if step == 4:
            r, g, b = (2, 1, 0) if lsb else (1, 2, 3)
            rgb[0::3] = data[r::4]
            rgb[1::3] = data[g::4]
            rgb[2::3] = data[b::4]
        else:
            r, g, b = (2, 1, 0) if lsb else (0, 1, 2)
            rgb[0::3] = data[r::3]
            rgb[1::3] = data[g::3]
            rgb[2::3] = data[b::3]
        return Image(w, h, rgb)

    def grab_screen(self):
        return self.grab(0, 0, self.screen.width_in_pixels, self.screen.height_in_pixels)

    # -- input

    def _keycode(self, keysym):
        codes = list(self.display.keysym_to_keycodes(keysym))
        if not codes:
            raise ValueError("no key produces keysym 0x%x" % keysym)
        # Prefer a key that gives the keysym without Shift.
        codes.sort(key=lambda c: c[1])
        return codes[0]

    def key(self, chord):
        """Presses and releases one key. `chord` is a keysym name with
        optional prefixes S- (Shift), C- (Control) and A- (Alt), as in
        "S-Tab", "A-c", "A-F4"; a capital letter adds Shift by itself."""
        modifiers = []
        while len(chord) > 2 and chord[1] == "-" and chord[0] in "SCA":
            modifiers.append({"S": "Shift_L", "C": "Control_L", "A": "Alt_L"}[chord[0]])
            chord = chord[2:]
        keysym = XK.string_to_keysym(chord)
        if keysym == X.NoSymbol:
            raise ValueError("unknown key %r" % chord)
        code, index = self._keycode(keysym)
        if index % 2 == 1 and "Shift_L" not in modifiers:
            modifiers.append("Shift_L")
        mod_codes = [self._keycode(XK.string_to_keysym(m))[0] for m in modifiers]
        for mc in mod_codes:
            xtest.fake_input(self.display, X.KeyPress, mc)
        xtest.fake_input(self.display, X.KeyPress, code)
        xtest.fake_input(self.display, X.KeyRelease, code)
        for mc in reversed(mod_codes):
            xtest.fake_input(self.display, X.KeyRelease, mc)
        self.display.sync()

    def hold_key(self, name):
        """Presses the key that gives keysym `name` and keeps it down: the
        X server repeats it as it repeats a real one."""
        keysym = XK.string_to_keysym(name)
        if keysym == X.NoSymbol:
            raise ValueError("unknown key %r" % name)
        xtest.fake_input(self.display, X.KeyPress, self._keycode(keysym)[0])
        self.display.sync()

    def let_go_key(self, name):
        xtest.fake_input(self.display, X.KeyRelease, self._keycode(XK.string_to_keysym(name))[0])
        self.display.sync()

    def window_manager_key(self, chord):
        """A key for the window manager's own bindings, such as Alt+F4: on
        an X server it grabs them from the same input as the program gets."""
        self.key(chord)

    def move(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def press(self, button=1):
        xtest.fake_input(self.display, X.ButtonPress, button)
        self.display.sync()

    def release(self, button=1):
        xtest.fake_input(self.display, X.ButtonRelease, button)
        self.display.sync()

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)


_session = None


def end_session():
    """Lets go of what the session holds on the desktop (the Wayland seat's
    keyboard and pointer), before the desktop itself ends."""
    global _session
    if _session is not None and hasattr(_session, "close"):
        _session.close()
    _session = None


def session():
    global _session
    if _session is None:
        if getattr(_desktop, "wm", None) == "sway":
            import xwayland
            _session = xwayland.XwaylandSession(_desktop.server)
        elif getattr(_desktop, "wm", None) == "sway-wayland":
            import wayland_session
            _session = wayland_session.WaylandSession(_desktop.server)
        elif getattr(_desktop, "wm", None) == "mutter-wayland":
            import mutter_wayland
            _session = mutter_wayland.MutterWaylandSession(_desktop.server)
        else:
            _session = XSession()
    return _session


# ---------------------------------------------------------------- Layout


def scale(value, t):
    """value * t / 12 rounded half away from zero, as the window scales its
    layout when its font measures t pixels instead of 12."""
    q, r = divmod(abs(value) * t, 12)
    n = q + (1 if 2 * r >= 12 else 0)
    return n if value >= 0 else -n


class Rect:
    def __init__(self, left, top, width, height):
        self.left, self.top, self.width, self.height = left, top, width, height

    @property
    def right(self):
        return self.left + self.width

    @property
    def bottom(self):
        return self.top + self.height

    @property
    def centre(self):
        return (self.left + self.width // 2, self.top + self.height // 2)

    def inset(self, d):
        return Rect(self.left + d, self.top + d, self.width - 2 * d, self.height - 2 * d)

    def scaled(self, t):
        left, top = scale(self.left, t), scale(self.top, t)
        return Rect(left, top, scale(self.right, t) - left, scale(self.bottom, t) - top)

    def __repr__(self):
        return "Rect(%d, %d, %d, %d)" % (self.left, self.top, self.width, self.height)


BUTTON_FACE = (212, 208, 200)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)

CLIENT_SIZE = (692, 249)


class Lamp:
    def __init__(self, name, box, lit, dark):
        self.name, self.box, self.lit, self.dark = name, box, lit, dark

    def circle(self, t=12):
        """The circle's bounding rectangle (right and bottom exclusive) for a
        1-pixel pen in the lamp's box, scaled for a font of t pixels."""
        box = self.box.scaled(t)
        w, h = box.width, box.height
        s = min(w, h)
        return Rect(box.left + (w - s) // 2, box.top + (h - s) // 2, s, s)

    def samples(self, t=12):
        """The centre and four points well inside the circle."""
        c = self.circle(t)
        cx, cy = c.left + c.width // 2, c.top + c.height // 2
        d = c.width // 4
        return [(cx, cy), (cx - d, cy), (cx + d, cy), (cx, cy - d), (cx, cy + d)]


LAMPS = [
    Lamp("blue", Rect(16, 16, 129, 113), (0, 0, 255), (0, 0, 68)),
    Lamp("yellow", Rect(144, 16, 129, 113), (255, 255, 0), (85, 85, 0)),
    Lamp("red", Rect(272, 16, 129, 113), (255, 0, 0), (102, 0, 0)),
]

# The focusable controls in tab order, with their places at 96 dpi.
CONTROLS = [
    ("青", Rect(432, 56, 57, 33)),
    ("黄", Rect(432, 96, 57, 33)),
    ("赤", Rect(432, 136, 57, 33)),
    ("リセット", Rect(416, 8, 89, 41)),
    ("閉じる", Rect(528, 136, 137, 49)),
    ("連続", Rect(416, 176, 89, 41)),
    ("scroll bar", Rect(32, 168, 353, 25)),
    ("自動：開始", Rect(528, 8, 137, 49)),
    ("自動：終了", Rect(528, 64, 137, 49)),
]
CONTROL = dict(CONTROLS)
TAB_ORDER = [name for name, _ in CONTROLS]

LABELS = {
    "速い": Rect(16, 200, 47, 24),
    "遅い": Rect(360, 200, 47, 24),
    "Label3": Rect(256, 203, 65, 24),
    "ただ今の速さ(msec)": Rect(88, 208, 163, 19),
    "credit": Rect(536, 224, 106, 12),
}

# Where the readout can grow to: from its left edge up to the label "遅い".
READOUT_AREA = Rect(256, 200, 100, 30)


def signal_state(image, origin=(0, 0), t=12):
    """Which lamp `image` shows lit: "none", "blue", "yellow" or "red", or a
    description of anything else (two lit, a colour that is neither)."""
    states = []
    for lamp in LAMPS:
        colours = {image.pixel(x - origin[0], y - origin[1]) for x, y in lamp.samples(t)}
        if colours == {lamp.lit}:
            states.append("lit")
        elif colours == {lamp.dark}:
            states.append("dark")
        else:
            states.append("shows " + "/".join(str(c) for c in sorted(colours)))
    lit = [lamp.name for lamp, s in zip(LAMPS, states) if s == "lit"]
    if all(s in ("lit", "dark") for s in states) and len(lit) <= 1:
        return lit[0] if lit else "none"
    return "; ".join("%s %s" % (lamp.name, s) for lamp, s in zip(LAMPS, states))


# ---------------------------------------------------------------- App


def binary_path():
    path = os.environ.get("SHINGO_BIN") or os.path.join(HERE, "..", "..", "build", "shingo")
    return os.path.abspath(path)


# Where a build tree keeps the real program, relative to the launcher
# (build/shingo) that starts it; the accessibility module is beside it.
PROGRAM_FROM_LAUNCHER = os.path.join("lib", "shingo", "shingo")


def program_path():
    """The real program that binary_path(), the launcher, starts."""
    return os.path.realpath(os.path.join(os.path.dirname(binary_path()), PROGRAM_FROM_LAUNCHER))


class App:
    """One run of the program under test."""

    def __init__(self, x, binary=None, t=12, accessible=False, argv0=None, **popen):
        self.x = x
        self.binary = binary or binary_path()
        self.t = t  # the font height the layout is scaled for
        # Whether the program may publish itself on the accessibility bus
        # that run.sh provides; the other tests run it as on a desktop
        # without one.
        self.accessible = accessible
        # What the program finds in argv[0] (str or bytes); its path if None.
        self.argv0 = argv0
        # Further subprocess.Popen arguments, for tests that start the
        # program in an unusual way (inherited descriptors, another argv[0]).
        self.popen = popen
        self.proc = None
        self.window = None
        self.returncode = None
        self._log = tempfile.TemporaryFile()

    # -- life

    def environment(self):
        env = dict(os.environ)
        if not self.accessible:
            # The switch every ATK toolkit honours: no accessibility bridge.
            env["NO_AT_BRIDGE"] = "1"
        return env

    def start(self):
        options = dict(env=self.environment(), stdin=subprocess.DEVNULL, stdout=self._log,
                       stderr=subprocess.STDOUT, cwd=tempfile.gettempdir())
        options.update(self.popen)
        argv0 = self.binary if self.argv0 is None else self.argv0
        self.proc = subprocess.Popen([argv0], executable=self.binary, **options)
        return self

    @property
    def pid(self):
        return self.proc.pid

    def output(self):
        self._log.seek(0)
        return self._log.read().decode("utf-8", "replace")

    def windows(self):
        """The program's managed top-level windows."""
        return [w for w in self.x.client_list() if self.x.pid_of(w) == self.pid]

    def find_window(self, title, timeout=10.0):
        def probe():
            if self.proc.poll() is not None:
                return "exited"
            for w in self.windows():
                if self.x.title(w) == title:
                    return w
            return None
        found = wait_for(probe, timeout)
        if found == "exited" or found is None:
            others = [(self.x.title(w), self.x.pid_of(w)) for w in self.x.client_list()]
            raise AssertionError(
                "no window titled %r with _NET_WM_PID %d (%s; managed windows and their "
                "pids: %s); the program's output:\n%s"
                % (title, self.pid, "the program exited with status %s" % self.proc.returncode
                   if found == "exited" else "none appeared", others, self.output()))
        return found

    def wait_ready(self, timeout=10.0):
        """Waits until the main window is mapped, active and fully painted."""
        self.window = self.find_window("Form1", timeout)
        if not wait_for(lambda: self.x.viewable(self.window), timeout):
            raise AssertionError("the main window was never mapped")
        if not wait_for(lambda: self.x.active_window() == self.window.id, timeout):
            raise AssertionError("the main window never became active")
        # The window manager says a window is active before, or without,
        # giving it the keyboard: mutter on a loaded machine was seen to
        # lose the keys of a case typed in between.
        if not wait_for(lambda: self.x.has_input_focus(self.window), timeout):
            raise AssertionError("the main window never got the keyboard focus (it is on 0x%x)"
                                 % self.x.input_focus_id())
        self.wait_on_screen(timeout)
        self.settle(timeout)
        return self

    def wait_on_screen(self, timeout=5.0):
        """Waits until the screen shows what the window has drawn. Without
        a compositing manager the two are the same pixels; a compositor
        (mutter) puts the window on the screen later, after its mapping
        animation, and until then the screen shows the desktop behind it,
        which is as still and as far from uniform as a settled window."""
        def probe():
            ox, oy = self.origin()
            visible = self.on_screen(Rect(0, 0, *self.client_size()))
            width, height = visible.width, visible.height
            try:
                own = self.x.grab(0, 0, width, height, drawable=self.window)
            except xerror.XError as error:
                raise self._gone(error) from None
            return not own.uniform() and self.x.grab(ox, oy, width, height) == own
        if not wait_for(probe, timeout):
            raise AssertionError("the screen never showed what the main window drew")

    def frame_counter(self, rect):
        """A counter of the frames drawn on `rect` (client coordinates) of
        the main window, for a `with` block (frames.py)."""
        import frames
        return frames.FrameCounter(self.window.id, rect)

    def wait_exit(self, timeout=5.0):
        try:
            self.returncode = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.returncode

    def kill(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
            # Until the window manager has let the window go: one that
            # does so late moves the focus away from the next case's window.
            if self.window is not None:
                try:
                    wait_for(lambda: self.window.id not in [w.id for w in self.x.client_list()],
                             5)
                except Exception:  # a case may have ended the X server itself
                    pass
        self._log.close()

    # -- geometry

    def _gone(self, error):
        """Turns an X error on a vanished window into a test failure that
        says what became of the program."""
        status = self.proc.poll() if self.proc is not None else None
        return AssertionError("the main window is gone (%s); the program %s" % (
            type(error).__name__, "is still running" if status is None
            else "exited with status %s" % status))

    def origin(self):
        """The client area's top-left corner in root coordinates."""
        try:
            o = self.window.translate_coords(self.x.root, 0, 0)
        except xerror.XError as error:
            raise self._gone(error) from None
        return (-o.x, -o.y)

    def client_size(self):
        try:
            g = self.window.get_geometry()
        except xerror.XError as error:
            raise self._gone(error) from None
        return (g.width, g.height)

    # -- pixels

    def grab(self, rect=None):
        """The client area (or a client rectangle of it) as on screen. A
        client area that reaches past the screen's right or bottom edge (a
        window laid out for a high resolution on the test screen) is read
        as far as the screen shows it, from the same top-left corner."""
        ox, oy = self.origin()
        if rect is None:
            rect = self.on_screen(Rect(0, 0, *self.client_size()))
        try:
            return self.x.grab(ox + rect.left, oy + rect.top, rect.width, rect.height)
        except xerror.XError as error:
            raise self._gone(error) from None

    def on_screen(self, rect):
        """`rect` (client coordinates) cut at the screen's right and bottom
        edges: the part of it that can be read back."""
        ox, oy = self.origin()
        screen = self.x.screen
        return Rect(rect.left, rect.top,
                    max(1, min(rect.width, screen.width_in_pixels - ox - rect.left)),
                    max(1, min(rect.height, screen.height_in_pixels - oy - rect.top)))

    def pixel(self, x, y):
        return self.grab(Rect(x, y, 1, 1)).pixel(0, 0)

    def settle(self, timeout=5.0, gap=0.08):
        """Waits until the client area shows something and stops changing;
        returns the last picture."""
        last = [None]

        def probe():
            image = self.grab()
            stable = image == last[0] and not image.uniform()
            last[0] = image
            if not stable:
                time.sleep(gap)
            return stable
        wait_for(probe, timeout, interval=0)
        return last[0]

    def lamp_area(self):
        return Rect(16, 16, 385, 113).scaled(self.t)

    def signal(self):
        area = self.lamp_area()
        return signal_state(self.grab(area), (area.left, area.top), self.t)

    def wait_signal(self, expected, timeout=3.0):
        """Polls the lamps until they show `expected`; returns what they
        showed last, for the caller to compare."""
        last = [None]

        def probe():
            last[0] = self.signal()
            return last[0] == expected
        wait_for(probe, timeout)
        return last[0]

    def changes_within(self, before, seconds, rect=None):
        """Watches the client area (or `rect`) for `seconds`; returns the
        first picture that differs from `before`, or None if none did."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            now = self.grab(rect)
            if now != before:
                return now
            time.sleep(POLL)
        return None

    # -- input, in client coordinates

    def click(self, x, y, button=1):
        ox, oy = self.origin()
        self.x.click(ox + x, oy + y, button)

    def click_control(self, name):
        self.click(*self.control_rect(name).centre)

    def control_rect(self, name):
        return CONTROL[name].scaled(self.t)

    def click_control_handled(self, name, timeout=3.0):
        """Clicks a button and returns once the program has handled the
        click, which a second click on the same button would otherwise
        leave unknown (the lamps already show what it would show). The
        button is seen pressed while the mouse button is held; the program
        runs the click when the button is let go, before it draws the
        button released, so once the released button is seen the click
        has been handled."""
        rect = self.control_rect(name)
        ox, oy = self.origin()
        self.x.move(ox + rect.centre[0], oy + rect.centre[1])
        up = self.grab(rect)
        self.x.press()
        try:
            if not wait_for(lambda: self.grab(rect) != up, timeout):
                raise AssertionError("%s never showed itself pressed" % name)
            down = self._settled(rect)
        finally:
            self.x.release()
        if not wait_for(lambda: self.grab(rect) != down, timeout):
            raise AssertionError("%s never showed itself released after the click" % name)

    def _settled(self, rect, gap=0.05, timeout=2.0):
        """The picture of `rect` once two looks `gap` seconds apart agree."""
        last = [self.grab(rect)]

        def probe():
            time.sleep(gap)
            now = self.grab(rect)
            same = now == last[0]
            last[0] = now
            return same
        wait_for(probe, timeout, interval=0)
        return last[0]

    def label_rect(self, name):
        return LABELS[name].scaled(self.t)

    def restore(self):
        """Brings the minimised window back, as a taskbar or pager would."""
        self.x.activate(self.window)

    def hover(self, x, y):
        ox, oy = self.origin()
        self.x.move(ox + x, oy + y)

    def keys(self, *chords):
        for chord in chords:
            self.x.key(chord)

    # -- failure evidence

    def describe(self):
        lines = ["pid %s" % (self.proc.pid if self.proc else None)]
        if self.proc is not None:
            lines.append("exit status %s" % self.proc.poll())
        out = self.output() if not self._log.closed else ""
        if out.strip():
            lines.append("program output:\n" + out.strip())
        return "\n".join(lines)


def open_fd_numbers(pid):
    return {int(name) for name in os.listdir("/proc/%d/fd" % pid)}


# ---------------------------------------------------------------- DesktopCase


# ---------------------------------------------------------------- drivers
#
# A test names a behaviour; the driver names the platform. The same test
# runs against the X11 program (X11Driver, here) or the Windows program
# under Wine (windesk.WineDriver): the driver starts the program and knows
# what differs between the two, such as the font height the layout is
# scaled for and the colour scheme's button face. run.py picks the driver.


class X11Driver:
    """The X11 program: started directly, laid out for a 12-pixel font."""

    name = "x11"
    button_face = BUTTON_FACE
    # How long a start may take at most: a bound for a loaded machine,
    # never a measure of speed.
    ready_timeout = 30.0

    def text_height(self, dpi=96):
        """The window font's height at `dpi`: 12 x dpi / 96 rounded half
        away from zero (the Japanese Gothic installed for the tests has a
        line height equal to its em height)."""
        q, r = divmod(12 * dpi, 96)
        return q + (1 if 2 * r >= 96 else 0)

    def set_dpi(self, dpi):
        """The logical resolution (Xft.dpi) for programs started from now
        on; 96 is the server's own, with no resource set."""
        session().set_resources(None if dpi == 96 else "Xft.dpi:\t%d\n" % dpi)

    def new_app(self, case, t, accessible=False, **options):
        return App(case.x, t=t, accessible=accessible, **options)

    def step_counter(self):
        """(argv, environment) of the step counter (step_rate.py), which the
        build compiles beside the program."""
        counter = os.path.join(os.path.dirname(binary_path()), "bench", "TimerPrecision")
        if not os.access(counter, os.X_OK):
            raise AssertionError("no step counter at %s: the build compiles it" % counter)
        return [counter], dict(os.environ, NO_AT_BRIDGE="1")


_driver = None


def use_driver(new_driver):
    global _driver
    _driver = new_driver


def driver():
    global _driver
    if _driver is None:
        _driver = X11Driver()
    return _driver


PLATFORMS = ("x11", "windows")


def only(*platforms):
    """Marks a test (or a whole case class) as meaningful on the named
    platforms only, such as the signals of X11 or the taskbar of Windows;
    the runner leaves it out elsewhere instead of skipping it."""
    for name in platforms:
        if name not in PLATFORMS:
            raise ValueError("unknown platform %r" % name)

    def mark(thing):
        thing.platforms = tuple(platforms)
        return thing
    return mark


def platforms_of(test):
    """The platforms a loaded test runs on: its method's mark, else its
    class's, else every platform."""
    method = getattr(test, getattr(test, "_testMethodName", ""), None)
    return getattr(method, "platforms", None) or getattr(type(test), "platforms", PLATFORMS)


# ---------------------------------------------------------------- window manager
#
# A window manager can stop managing windows and stay running: openbox was
# once seen listing each new window in _NET_CLIENT_LIST but never mapping
# it, after which every later case failed at its first window. So before
# each case a small probe window is mapped; if the window manager does not
# frame and map it in time, the run says so and gets a new window manager,
# and the case starts on a desktop that works.

# How long the window manager may take to map the probe: a bound for a
# loaded machine (it takes milliseconds), never a measure of speed.
WM_PROBE_TIMEOUT = 10.0
PROBE_TITLE = "shingo tests: window manager probe"

_desktop = None
# What the check said, newest last: the run's output has it too.
wm_notes = []


def use_desktop(desktop):
    """The private desktop (private_desktop.PrivateDesktop) the suite runs
    on, whose window manager the check may restart."""
    global _desktop
    _desktop = desktop


def note(text):
    wm_notes.append(text)
    print("window manager: " + text, file=sys.stdout, flush=True)


def window_manager_fault(x, timeout=WM_PROBE_TIMEOUT):
    """None if the window manager frames and maps a new window within
    `timeout` seconds; else what it did with it instead. The probe asks
    for no focus (no input, a user time of 0), so that it moves nothing
    the case may look at, and is gone again before the case starts."""
    probe = x.root.create_window(0, 0, 32, 32, 0, x.screen.root_depth, X.InputOutput,
                                 X.CopyFromParent, background_pixel=x.screen.white_pixel)
    try:
        probe.set_wm_name(PROBE_TITLE)
        probe.set_wm_hints(flags=Xutil.InputHint, input=0)
        probe.change_property(x.atom("_NET_WM_USER_TIME"), Xatom.CARDINAL, 32, [0])
        probe.map()
        x.display.sync()

        def managed():
            return x.viewable(probe) and x.frame_of(probe).id != probe.id
        if wait_for(managed, timeout):
            return None
        listed = probe.id in [w.id for w in x.client_list()]
        return ("a new window was %s within %.0f s"
                % ("listed in _NET_CLIENT_LIST but never framed and mapped" if listed
                   else "neither listed, framed nor mapped",
                   timeout))
    finally:
        probe.destroy()
        x.display.sync()


def ensure_window_manager(x):
    """Makes sure the window manager manages windows; replaces it if not.
    Raises AssertionError when even a new one does not."""
    wm = getattr(_desktop, "window_manager", None)
    if wm is None:
        return
    fault = window_manager_fault(x)
    if fault is None:
        return
    old, status = wm.pid, wm.proc.poll()
    tail = wm.log_tail()
    wm.restart()
    note("%s (pid %d, %s) no longer manages windows: %s; started a new one (pid %d)%s"
         % (wm.name, old, "still running" if status is None else "ended with status %s" % status,
            fault, wm.pid, "; the old one's last words:\n" + tail if tail else ""))
    # A window mapped while the new one is still starting can slip past
    # it, so a fresh probe is tried until one is managed.
    deadline = time.monotonic() + WM_PROBE_TIMEOUT
    while True:
        fault = window_manager_fault(x, timeout=1.0)
        if fault is None:
            return
        if time.monotonic() >= deadline:
            raise AssertionError("the new %s (pid %d) does not manage windows either: %s"
                                 % (wm.name, wm.pid, fault))


# What the desktop that run.py set up offers beyond the plain X server and
# window manager (such as "input method"); tests that need it say so with
# `requires`, and run only where it is offered.
_features = set()


def offer(*features):
    _features.update(features)


def offered():
    return set(_features)


def requires(*features):
    """Marks a test (or a case class) as needing what the desktop offers
    only when asked for, such as an input method switched on; the runner
    leaves it out on the desktops without it, and names it."""
    def mark(thing):
        thing.requires = tuple(features)
        return thing
    return mark


def requirements_of(test):
    method = getattr(test, getattr(test, "_testMethodName", ""), None)
    return getattr(method, "requires", None) or getattr(type(test), "requires", ())


class DesktopCase(unittest.TestCase):
    """Base class: launches the program and leaves nothing running."""

    maxDiff = None

    def setUp(self):
        self.x = session()
        ensure_window_manager(self.x)
        self.apps = []
        self.driver = driver()
        # The font height the layout is scaled for: 12 on X11, what GDI
        # measures in the prefix under Wine.
        self.t = self.driver.text_height()

    @property
    def platform(self):
        return self.driver.name

    @property
    def button_face(self):
        return self.driver.button_face

    def tearDown(self):
        for app in self.apps:
            app.kill()

    def launch(self, ready=True, t=None, alone=True, accessible=False, **options):
        """Starts the program through the platform's driver; with `alone`,
        first ends any that an earlier case of the same test left running
        (kept until now so that a failed case is still on screen when its
        evidence is saved). Further keyword arguments are the driver's (on
        X11, subprocess.Popen's)."""
        if alone:
            for earlier in self.apps:
                earlier.kill()
        app = self.driver.new_app(self, t or self.t, accessible, **options)
        app.start()
        self.apps.append(app)
        if ready:
            app.wait_ready(timeout=self.driver.ready_timeout)
        return app

    def save_evidence(self, label):
        """Saves the whole screen as a PNG and returns its path; called by the
        runner when a test fails, while the program is still on screen."""
        name = re.sub(r"[^A-Za-z0-9_.-]+", "_", label).strip("_")[:150]
        path = os.path.join(ARTIFACTS, name + ".png")
        self.x.grab_screen().save_png(path)
        return path

    def evidence_text(self):
        return "\n".join(app.describe() for app in self.apps)

    # -- assertions used throughout

    def assertSignal(self, app, expected, timeout=3.0, what=""):
        seen = app.wait_signal(expected, timeout)
        self.assertEqual(seen, expected, "lamps %s" % what if what else "lamps")

    def assertExitsCleanly(self, app, timeout=5.0, what="the program"):
        status = app.wait_exit(timeout)
        self.assertIsNotNone(status, "%s is still running %.0f s after the close request"
                             % (what, timeout))
        self.assertEqual(status, 0, "%s ended with status %s; output:\n%s"
                         % (what, status, app.output()))
