"""The session of the suite on headless sway with no X server (private_desktop's
SwayWayland): what harness.XSession gives the cases on X11, through the
Wayland driver (wayland_seat.py) and the compositor's own tools, for the
program drawing on Wayland itself.

- Windows are the xdg_shell toplevels of `swaymsg -t get_tree`: each node's
  pid, title ("name"), rectangle and focus; a window's id is sway's con id.
- Screen coordinates are the output's pixels: the layout's coordinates
  times the output's scale, so that at scale 2 a window laid out for
  192 dpi is read and clicked pixel for pixel, as a user sees it. The
  screen is read with grim at the output's scale.
- Keys and the pointer are the seat's: our own virtual keyboard and
  virtual pointer.
- The compositor's close is `swaymsg [con_id=N] kill` (xdg_toplevel.close,
  what a Wayland taskbar and sway's own key binding send); maximising is
  sway's full screen, its one way to give a floating window the whole
  output; resizing is sway's resize of the window.

What an X window manager offers and Wayland does not (a client's
WM_NORMAL_HINTS, WM_STATE, WM_DELETE_WINDOW, a title bar's buttons, a
minimised state in sway) the desktop does not offer either: the cases
that need it say so (harness.requires) and are left out here.
"""

import os
import re

import harness
import wayland_seat
from harness import App, Rect, X11Driver, wait_for


class Window:
    """A toplevel, by sway's con id; what it shows is read afresh from the
    tree each time it is asked."""

    def __init__(self, con_id):
        self.id = con_id

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return hash(self.id)

    def __repr__(self):
        return "Window(con_id=%d)" % self.id


class Screen:
    """What harness.App reads of an X screen: its size in pixels."""

    def __init__(self, width, height):
        self.width_in_pixels = width
        self.height_in_pixels = height


class WaylandSession:
    """One seat on the compositor, shared by all tests."""

    def __init__(self, compositor):
        self.compositor = compositor
        self.seat = wayland_seat.WaylandSeat(compositor).start()

    def close(self):
        self.seat.close()

    @property
    def scale(self):
        return self.compositor.scale

    @property
    def screen(self):
        return Screen(self.compositor.width * self.scale, self.compositor.height * self.scale)

    # -- windows

    def nodes(self):
        """The xdg_shell toplevels' tree nodes, by con id."""
        found = {}

        def walk(node):
            if node.get("shell") == "xdg_shell":
                found[node["id"]] = node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.compositor.tree())
        return found

    def node(self, window):
        return self.nodes().get(window.id)

    def client_list(self):
        return [Window(con_id) for con_id in sorted(self.nodes())]

    def title(self, window):
        node = self.node(window)
        return None if node is None else node.get("name")

    def app_id(self, window):
        node = self.node(window)
        return None if node is None else node.get("app_id")

    def pid_of(self, window):
        node = self.node(window)
        return None if node is None else node.get("pid")

    def active_window(self):
        for con_id, node in self.nodes().items():
            if node.get("focused"):
                return con_id
        return None

    def has_input_focus(self, window):
        # sway gives the keyboard to the window it calls focused.
        return self.active_window() == window.id

    def exists(self, window):
        return self.node(window) is not None

    def viewable(self, window):
        node = self.node(window)
        return node is not None and node.get("visible", True)

    def frame_of(self, window):
        # The compositor draws its decorations around the surface; what a
        # case reads of a frame (its place) is the window's own.
        return window

    def fullscreen(self, window):
        node = self.node(window)
        return node is not None and node.get("fullscreen_mode", 0) != 0

    def surface_rect(self, window):
        """(x, y, width, height) of the window's surface in screen pixels."""
        node = self.node(window)
        if node is None:
            raise WindowGone(window)
        rect, inner = node["rect"], node["window_rect"]
        s = self.scale
        return ((rect["x"] + inner["x"]) * s, (rect["y"] + inner["y"]) * s,
                inner["width"] * s, inner["height"] * s)

    def root_rect(self, window):
        return self.surface_rect(window)

    def size_hints_text(self, window):
        return "no size limits that another client can read on Wayland"

    # -- the compositor's requests (what a taskbar or a key binding asks for)

    def _for(self, window, command):
        self.compositor.swaymsg("[con_id=%d] %s" % (window.id, command))

    def request_close(self, window):
        self._for(window, "kill")

    def set_maximized(self, window, on):
        self._for(window, "fullscreen %s" % ("enable" if on else "disable"))

    def activate(self, window):
        self._for(window, "focus")

    def resize(self, window, width, height):
        # sway sizes the container, its border and title bar included:
        # what they take is seen once, and asked for on top.
        def size():
            return self.surface_rect(window)[2:]
        before = size()
        self._resize(window, width, height)
        wait_for(lambda: size() != before, 2)
        got = size()
        if got != (width, height):
            self._resize(window, 2 * width - got[0], 2 * height - got[1])

    def _resize(self, window, width, height):
        # In the layout's units, which sway's "px" are.
        s = self.scale
        self._for(window, "resize set width %d px height %d px" % (-(-width // s), -(-height // s)))

    def close_box(self, window):
        return None  # sway's title bars have no buttons

    def title_buttons(self, window):
        return []

    def window_manager_key(self, chord):
        """A key for the compositor's own bindings (Alt+F4): the seat's
        keyboard reaches sway first, as any key does."""
        self.key(chord)

    # -- pixels

    def grab(self, x, y, w, h, drawable=None):
        """The screen's pixels in a rectangle of screen pixels. grim reads
        whole layout units at the output's scale, so the layout rectangle
        that covers it is read and cut down."""
        s = self.scale
        lx, ly = x // s, y // s
        lw, lh = -(-(x + w) // s) - lx, -(-(y + h) // s) - ly
        width, height, rgb = self.compositor.grab(lx, ly, lw, lh)
        image = harness.Image(width, height, rgb)
        if (width, height) != (lw * s, lh * s):
            raise RuntimeError("grim read %dx%d of a %dx%d layout rectangle at scale %d"
                               % (width, height, lw, lh, s))
        if (x, y, w, h) == (lx * s, ly * s, lw * s, lh * s):
            return image
        return image.crop(x - lx * s, y - ly * s, w, h)

    def grab_screen(self):
        screen = self.screen
        return self.grab(0, 0, screen.width_in_pixels, screen.height_in_pixels)

    # -- input, in screen pixels

    def key(self, chord):
        """One key, with the prefixes of harness.XSession.key."""
        self.seat.key(chord)

    def hold_key(self, name):
        self.seat.hold_key(name)

    def let_go_key(self, name):
        self.seat.let_go_key(name)

    def move(self, x, y):
        self.seat.move(x, y, self.scale)

    def press(self, button=1):
        self.seat.press(wayland_seat.BUTTONS[button])

    def release(self, button=1):
        self.seat.release(wayland_seat.BUTTONS[button])

    def click(self, x, y, button=1):
        self.seat.click(x, y, wayland_seat.BUTTONS[button], self.scale)


class WindowGone(AssertionError):
    def __init__(self, window):
        super().__init__("the window %r is gone from the compositor's tree" % window)


# A request as libwayland's WAYLAND_DEBUG=client writes it:
# "[1942397.396]  -> wl_surface@9.commit()".
PROTOCOL_LINE = re.compile(r"^\[\s*\d+\.\d+\] ")
REQUEST = re.compile(r"^\[\s*\d+\.\d+\]\s+->\s+(\w+)@(\d+)\.(\w+)\((.*)\)\s*$")


def requests(text):
    """(interface, object id, request, arguments) of each request in a
    protocol log."""
    for line in text.splitlines():
        match = REQUEST.match(line)
        if match:
            interface, number, name, arguments = match.groups()
            yield interface, int(number), name, arguments


def numbers(arguments):
    return [int(v) for v in re.findall(r"-?\d+", arguments)]


def main_surface(text, title):
    """The id of the wl_surface whose toplevel was last given `title`."""
    surface_of_xdg, xdg_of_toplevel, found = {}, {}, None
    for interface, number, name, arguments in requests(text):
        if name == "get_xdg_surface":
            ids = re.findall(r"@(\d+)", arguments)
            surface_of_xdg[int(ids[0])] = int(ids[1])
        elif name == "get_toplevel":
            xdg_of_toplevel[int(re.findall(r"@(\d+)", arguments)[0])] = number
        elif interface == "xdg_toplevel" and name == "set_title" and arguments == '"%s"' % title:
            found = surface_of_xdg.get(xdg_of_toplevel.get(number))
    return found


class ProtocolFrameCounter:
    """frames.FrameCounter's count on Wayland: the commits of the main
    window's surface that bring damage reaching `rect` (client pixels,
    which are the surface's buffer pixels), read from the program's own
    protocol log (WAYLAND_DEBUG=client) from the start of the `with`
    block. A commit is a frame the compositor shows, however briefly."""

    def __init__(self, app, rect):
        self.app = app
        self.rect = rect
        self.start_at = None

    def __enter__(self):
        self.start_at = self.app.log_size()
        return self

    def __exit__(self, *exc):
        return False

    def _reaches(self, x, y, w, h):
        r = self.rect
        return x < r.left + r.width and r.left < x + w and y < r.top + r.height and r.top < y + h

    @property
    def frames(self):
        log = self.app.raw_output()
        before = log[:self.start_at].decode("utf-8", "replace")
        after = log[self.start_at:].decode("utf-8", "replace")
        surface = main_surface(before, "Form1")
        if surface is None:
            raise AssertionError("the protocol log names no surface of a toplevel titled Form1")
        buffer_scale = 1
        for interface, number, name, arguments in requests(before):
            if interface == "wl_surface" and number == surface and name == "set_buffer_scale":
                buffer_scale = numbers(arguments)[0]
        count, damaged = 0, False
        for interface, number, name, arguments in requests(after):
            if interface != "wl_surface" or number != surface:
                continue
            if name == "set_buffer_scale":
                buffer_scale = numbers(arguments)[0]
            elif name in ("damage", "damage_buffer"):
                x, y, w, h = numbers(arguments)
                factor = buffer_scale if name == "damage" else 1
                damaged = damaged or self._reaches(x * factor, y * factor, w * factor, h * factor)
            elif name == "commit":
                count += damaged
                damaged = False
        return count


class WaylandApp(App):
    """The program drawing on Wayland: found in the compositor's tree, read
    from its screen. It writes its protocol log (WAYLAND_DEBUG=client) to
    its output, where the frame counter reads it; output() leaves it out."""

    def environment(self):
        env = super().environment()
        env.pop("DISPLAY", None)
        env["WAYLAND_DEBUG"] = "client"
        return env

    def raw_output(self):
        """All the program wrote, its protocol log too, as bytes."""
        return os.pread(self._log.fileno(), self.log_size(), 0)

    def log_size(self):
        return os.fstat(self._log.fileno()).st_size

    def output(self):
        text = self.raw_output().decode("utf-8", "replace")
        return "".join(line for line in text.splitlines(keepends=True)
                       if not PROTOCOL_LINE.match(line))

    def frame_counter(self, rect):
        return ProtocolFrameCounter(self, rect)

    def windows(self):
        return [w for w in self.x.client_list() if self.x.pid_of(w) == self.pid]

    def wait_on_screen(self, timeout=5.0):
        # The compositor shows a surface once it has a buffer: what grim
        # reads is what the window drew.
        if not wait_for(lambda: not self.grab().uniform(), timeout):
            raise AssertionError("the screen never showed what the main window drew")

    def _gone(self, error):
        status = self.proc.poll() if self.proc is not None else None
        return AssertionError("the main window is gone (%s); the program %s" % (
            error, "is still running" if status is None else "exited with status %s" % status))

    def origin(self):
        try:
            return self.x.surface_rect(self.window)[:2]
        except WindowGone as error:
            raise self._gone(error) from None

    def client_size(self):
        try:
            return self.x.surface_rect(self.window)[2:]
        except WindowGone as error:
            raise self._gone(error) from None

    def grab(self, rect=None):
        ox, oy = self.origin()
        if rect is None:
            rect = self.on_screen(Rect(0, 0, *self.client_size()))
        return self.x.grab(ox + rect.left, oy + rect.top, rect.width, rect.height)

    def kill(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
            if self.window is not None:
                wait_for(lambda: not self.x.exists(self.window), 5)
        self._log.close()


class WaylandDriver(X11Driver):
    """The Linux program on Wayland: the same program, platform and cases
    as on X11, laid out for 96 dpi times the output's scale."""

    def __init__(self, compositor):
        self.compositor = compositor

    def text_height(self, dpi=None):
        return super().text_height(96 * self.compositor.scale if dpi is None else dpi)

    def set_dpi(self, dpi):
        """Wayland has whole output scales only: 96 dpi times the scale."""
        if dpi % 96:
            raise AssertionError("%d dpi is no whole output scale" % dpi)
        self.compositor.set_scale(dpi // 96)

    def new_app(self, case, t, accessible=False, **options):
        return WaylandApp(case.x, t=t, accessible=accessible, **options)

