"""The session of the suite on GNOME's compositor on Wayland (private_desktop's
MutterWayland): mutter nested in an X server of its own, the program a
Wayland client of it. What harness.XSession gives the cases on X11 comes
from three places here:

- The screen is mutter's output window on that X server, read with
  GetImage; input is XTest into that window, which holds the X keyboard
  focus, so mutter takes both as its seat's pointer and keyboard.
- mutter tells no other client where a window is. A window's client area
  is found on the output by its pixels: the top-left corner of a
  rectangle of the client's size whose top row and left column are the
  button face, bounded by something else on every side (the title bar
  above it, the frame's border and shadow, the desktop). The size is the
  one the program drew last (its own protocol log, below).
- What a window is (its title, whether it still exists, whether it has
  the keyboard) is read from the program's own protocol log
  (WAYLAND_DEBUG=client): the toplevels it made, the titles it gave them,
  the buffers it attached and the compositor's keyboard enter and leave.

The title bar is libdecor's (mutter draws no decorations for Wayland
clients): its buttons are found by the light glyphs at its right end, the
maximise button being the one drawn as a hollow square. Keep the program
alone on the output: two programs' windows of one size could not be told
apart.

What mutter alone does not offer is left out (private_desktop's
MUTTER_WAYLAND_FEATURES): another client's view of a window's properties,
and a way back to a minimised window (that is GNOME Shell's overview or a
taskbar). Its close (what a taskbar's close asks for too) is Alt+F4, its
own key binding; maximising is the title bar's maximise button, resizing a
drag on the frame's bottom-right corner, both as a user does them.
"""

import os
import re
import time

from Xlib import X
from Xlib import display as xdisplay
from Xlib.ext import xtest

import harness
from harness import BUTTON_FACE, App, Image, Rect, X11Driver, XSession, wait_for
from wayland_session import PROTOCOL_LINE, ProtocolFrameCounter

FACE = bytes(BUTTON_FACE)

# libdecor's title bar (its cairo plugin), in surface pixels.
TITLE_BAR_HEIGHT = 24
# How far outside the window its frame's border takes a drag as a resize.
RESIZE_BORDER = 24
# How far (the sum of the three channels' differences) a pixel of a glyph
# on the title bar is from the bar's ground at least, and a usable
# button's sign at its most distinct: libdecor draws an active bar's
# signs white on black, a button that does nothing in grey.
GLYPH_CONTRAST = 60
USABLE_CONTRAST = 450

# A request or an event in libwayland's log: "[1942397.396]  -> wl_surface@9.commit()"
# or "[1942397.396] wl_keyboard@9.enter(1, wl_surface@10, array[0])".
MESSAGE = re.compile(r"^\[\s*\d+\.\d+\]\s+(->\s+)?([\w\[\]]+)@(\d+)\.(\w+)\((.*)\)\s*$")


def ids(arguments):
    return [int(v) for v in re.findall(r"@(\d+)", arguments)]


class Toplevel:
    """One toplevel the program made, in the order it made them."""

    def __init__(self, index, surface):
        self.index = index
        self.surface = surface
        self.title = None
        self.app_id = None
        # The last buffer attached, in its own pixels: the output's, since
        # the program draws at the output's scale.
        self.size = None
        self.destroyed = False


class ProtocolLog:
    """The program's protocol log, read as it grows: libwayland reuses an
    object's id once it is deleted, so each message is taken in order."""

    def __init__(self, app):
        self.app = app
        self.offset = 0
        self.toplevels = []
        self.keyboard_on = None  # the surface with the keyboard focus
        self._xdg_surface = {}    # xdg_surface id -> wl_surface id
        self._toplevel = {}       # xdg_toplevel id -> Toplevel
        self._of_surface = {}     # wl_surface id -> Toplevel
        self._buffer = {}         # wl_buffer id -> (width, height)

    def update(self):
        # Only what was written since the last look: a case that steps
        # the lamps for a while leaves a log of megabytes.
        data = self.app.output_since(self.offset)
        end = data.rfind(b"\n") + 1
        if end == 0:
            return self
        for line in data[:end].decode("utf-8", "replace").splitlines():
            match = MESSAGE.match(line)
            if match:
                self._take(bool(match.group(1)), *match.group(2, 3, 4, 5))
        self.offset += end
        return self

    def _take(self, request, interface, number, name, arguments):
        number = int(number)
        if request and name == "get_xdg_surface":
            xdg, surface = ids(arguments)[:2]
            self._xdg_surface[xdg] = surface
        elif request and name == "get_toplevel":
            surface = self._xdg_surface.get(number)
            toplevel = Toplevel(len(self.toplevels), surface)
            self.toplevels.append(toplevel)
            self._toplevel[ids(arguments)[0]] = toplevel
            self._of_surface[surface] = toplevel
        elif request and interface == "xdg_toplevel" and name in ("set_title", "set_app_id"):
            toplevel = self._toplevel.get(number)
            if toplevel is not None:
                text = arguments.strip()
                setattr(toplevel, "title" if name == "set_title" else "app_id",
                        text[1:-1] if text.startswith('"') else text)
        elif request and interface == "xdg_toplevel" and name == "destroy":
            toplevel = self._toplevel.pop(number, None)
            if toplevel is not None:
                toplevel.destroyed = True
                self._of_surface.pop(toplevel.surface, None)
        elif request and name == "create_buffer":
            values = [int(v) for v in re.findall(r"-?\d+", arguments.split(",", 1)[1])]
            self._buffer[ids(arguments)[0]] = (values[1], values[2])
        elif request and interface == "wl_surface" and name == "attach":
            toplevel = self._of_surface.get(number)
            buffer = ids(arguments)
            if toplevel is not None and buffer and buffer[0] in self._buffer:
                toplevel.size = self._buffer[buffer[0]]
        elif not request and interface == "wl_keyboard" and name == "enter":
            self.keyboard_on = ids(arguments)[0]
        elif not request and interface == "wl_keyboard" and name == "leave":
            self.keyboard_on = None


class Window:
    """A toplevel of a program, by the order in which the program made it."""

    def __init__(self, app, index):
        self.app = app
        self.index = index

    @property
    def id(self):
        # What the cases compare with active_window().
        return (self.app.pid, self.index)

    def toplevel(self):
        return self.app.protocol().toplevels[self.index]

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return hash(self.id)

    def __repr__(self):
        return "Window(pid=%d, toplevel %d)" % self.id


class Screen:
    def __init__(self, width, height):
        self.width_in_pixels = width
        self.height_in_pixels = height


def find_client_area(image, width, height, face=FACE):
    """The top-left corners (x, y) in `image` of every rectangle of
    width x height whose top row and left column are all `face`, bounded
    by another colour (or the image's edge) just above, left of, right of
    and below them."""
    stride = image.width * 3
    rgb = image.rgb
    row_run = face * width
    found = []
    for y in range(0, image.height - height + 1):
        start = y * stride
        end = start + stride
        at = rgb.find(row_run, start, end)
        while at >= 0:
            if (at - start) % 3 == 0:
                x = (at - start) // 3
                if _bounded(image, x, y, width, height, face) and _left_column(image, x, y, height, face):
                    found.append((x, y))
            at = rgb.find(row_run, at + 1, end)
    return found


def _is_face(image, x, y, face):
    if not (0 <= x < image.width and 0 <= y < image.height):
        return False
    i = (y * image.width + x) * 3
    return image.rgb[i:i + 3] == face


def _bounded(image, x, y, width, height, face):
    return not (_is_face(image, x - 1, y, face) or _is_face(image, x + width, y, face)
                or _is_face(image, x, y - 1, face) or _is_face(image, x, y + height, face))


def _left_column(image, x, y, height, face):
    return all(_is_face(image, x, row, face) for row in range(y, y + height))


class MutterWaylandSession(XSession):
    """One X connection to mutter's X server, shared by all tests."""

    def __init__(self, compositor):
        self.compositor = compositor
        self.display = xdisplay.Display(compositor.display)
        self.screen = self.display.screen()
        self.root = self.screen.root
        self._atoms = {}
        if not self.display.has_extension("XTEST"):
            raise RuntimeError("the X server has no XTEST extension; input cannot be faked")
        self._image_format = self._find_image_format()
        self.output = self.display.create_resource_object("window", compositor.output_window)
        # Output pixels per layout unit: the title bar and the frame's
        # border are drawn that much larger.
        self.scale = compositor.scale
        # mutter reads its seat's keys from its window's X events.
        self.output.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()
        self._places = {}
        self._apps = []

    def close(self):
        self.display.close()

    def output_rect(self):
        """(x, y, width, height) of mutter's output window on the X screen."""
        return XSession.root_rect(self, self.output)

    @property
    def output_screen(self):
        _, _, width, height = self.output_rect()
        return Screen(width, height)

    # -- windows, from the programs' own logs

    def track(self, app):
        self._apps.append(app)

    def client_list(self):
        found = []
        for app in self._apps:
            if app.proc is not None and app.proc.poll() is None and not app._log.closed:
                found += app.windows()
        return found

    def title(self, window):
        return window.toplevel().title

    def app_id(self, window):
        return window.toplevel().app_id

    def pid_of(self, window):
        return window.app.pid

    def exists(self, window):
        app = window.app
        if app.proc.poll() is not None or app._log.closed:
            return False
        return not window.toplevel().destroyed

    def viewable(self, window):
        return self.exists(window) and self.place(window) is not None

    def active_window(self):
        # mutter gives the keyboard to the window it activates.
        for app in self._apps:
            if app.proc is None or app.proc.poll() is not None or app._log.closed:
                continue
            log = app.protocol()
            for toplevel in log.toplevels:
                if not toplevel.destroyed and toplevel.surface == log.keyboard_on:
                    return (app.pid, toplevel.index)
        return None

    def has_input_focus(self, window):
        return self.active_window() == window.id

    def frame_of(self, window):
        return window

    def place(self, window, image=None):
        """The client area's top-left corner on the output, or None when it
        is not to be seen. The last place is tried first."""
        toplevel = window.toplevel()
        if toplevel.size is None or toplevel.destroyed:
            return None
        width, height = toplevel.size
        last = self._places.get(window.id)
        if last is not None and last[1] == toplevel.size and image is None:
            x, y = last[0]
            around = self.grab(x - 1, y - 1, width + 2, height + 2, clip=True)
            if around is not None and find_client_area(around, width, height) == [(1, 1)]:
                return (x, y)
        image = image or self.grab_output()
        found = find_client_area(image, width, height)
        if len(found) != 1:
            return None
        self._places[window.id] = (found[0], toplevel.size)
        return found[0]

    def surface_rect(self, window, timeout=5.0):
        # Right after the window changed its size, the output may still
        # show the last picture of the old one for a while: on two busy
        # cores, the restored window was not yet found 2 s after the
        # program drew it, and was there at once afterwards.
        place = wait_for(lambda: self.place(window), timeout)
        if place is None:
            raise AssertionError("%r (%s) is not to be found on the output"
                                 % (window, window.toplevel().size))
        return place + window.toplevel().size

    def root_rect(self, window):
        return self.surface_rect(window)

    def size_hints_text(self, window):
        return "no size limits that another client can read on Wayland"

    # -- the title bar (libdecor's)

    def title_bar(self, window):
        """(x, y, width, height) of the title bar above the client area."""
        x, y, width, _ = self.surface_rect(window)
        height = TITLE_BAR_HEIGHT * self.scale
        return (x, y - height, width, height)

    def title_glyphs(self, window):
        """The glyphs on the title bar as (x, y, width, height, points,
        contrast) in bar coordinates, left to right: the caption's letters
        and the buttons' signs at the right end, each with how far its
        most distinct pixel is from the bar's ground. Also the bar's place
        and picture."""
        bx, by, bw, bh = self.title_bar(window)
        image = self.grab(bx, by, bw, bh)
        ground = image.pixel(1, 1)
        contrast = {}
        for y in range(image.height):
            for x in range(image.width):
                d = sum(abs(a - b) for a, b in zip(image.pixel(x, y), ground))
                if d > GLYPH_CONTRAST:
                    contrast[(x, y)] = d
        boxes = []
        for group in harness.connected_components(set(contrast)):
            xs = [p[0] for p in group]
            ys = [p[1] for p in group]
            boxes.append((min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1,
                          set(group), max(contrast[p] for p in group)))
        return bx, by, image, sorted(boxes, key=lambda b: b[0])

    def title_buttons(self, window):
        """The buttons' signs at the bar's right end, left to right, as
        (what, centre on the output, whether drawn as usable): what is
        "minimise", "maximise" or "close". libdecor draws a button that
        does nothing (a fixed-size window's maximise) dimmed: usable means
        as distinct from the ground as an active window's working button
        (so read an active window's bar)."""
        bx, by, image, boxes = self.title_glyphs(window)
        buttons = []
        # The signs sit in squares of the bar's height at its right end.
        for x, y, w, h, points, contrast in boxes:
            if x < image.width - 4 * image.height or y + h < 3 or y > image.height - 3:
                continue
            if harness.hollow_boxes(points) or _hollow_square(points, x, y, w, h):
                kind = "maximise"
            elif h <= 3 * self.scale and w >= 6 * self.scale:
                kind = "minimise"
            elif abs(w - h) <= 2 * self.scale and w >= 6 * self.scale:
                kind = "close"
            else:
                continue  # a letter of a caption that runs under the buttons
            buttons.append((kind, (bx + x + w // 2, by + y + h // 2), contrast > USABLE_CONTRAST))
        return buttons

    def close_box(self, window):
        for kind, centre, _ in self.title_buttons(window):
            if kind == "close":
                return self.to_root(*centre)
        return None

    def caption_ink(self, window):
        """The light points of the title bar left of its buttons, in bar
        coordinates, and the bar's picture."""
        _, _, image, boxes = self.title_glyphs(window)
        ink = set()
        for x, y, w, h, points, _ in boxes:
            if x < image.width - 4 * image.height:
                ink |= points
        return ink, image

    # -- the compositor's requests, as a user makes them

    def request_close(self, window):
        # mutter's own close (xdg_toplevel.close), as a taskbar's close
        # would ask it: mutter alone has no other client that could.
        self.window_manager_key("A-F4")

    def set_maximized(self, window, on):
        maximised = self.maximised(window)
        if maximised == on:
            return
        button = {kind: centre for kind, centre, _ in self.title_buttons(window)}.get("maximise")
        if button is None:
            raise AssertionError("the title bar has no maximise button: %s"
                                 % self.title_buttons(window))
        self.click(*self.to_root(*button))
        self._places.pop(window.id, None)

    def maximised(self, window):
        width, height = self.output_screen.width_in_pixels, self.output_screen.height_in_pixels
        return window.toplevel().size == (width, height - TITLE_BAR_HEIGHT * self.scale)

    def iconify(self, window):
        raise AssertionError("mutter alone has no way back to a minimised window")

    def activate(self, window):
        raise AssertionError("mutter alone lets no other client activate a window")

    def resize(self, window, width, height):
        """Drags the frame's bottom-right corner by the difference."""
        x, y, w, h = self.surface_rect(window)
        border = RESIZE_BORDER * self.scale
        start = (x + w + border // 3, y + h + border // 3)
        self.drag(start, (start[0] + width - w, start[1] + height - h))
        self._places.pop(window.id, None)

    def drag(self, start, end, steps=8):
        """A press at `start`, motion to `end` in steps, a release there
        (output coordinates)."""
        self.move(*self.to_root(*start))
        time.sleep(0.05)
        self.press()
        time.sleep(0.05)
        for i in range(1, steps + 1):
            self.move(*self.to_root(start[0] + (end[0] - start[0]) * i // steps,
                                    start[1] + (end[1] - start[1]) * i // steps))
            time.sleep(0.02)
        time.sleep(0.05)
        self.release()

    # -- pixels, in output coordinates

    def to_root(self, x, y):
        ox, oy, _, _ = self.output_rect()
        return ox + x, oy + y

    def grab(self, x, y, w, h, drawable=None, clip=False):
        """The output's pixels in a rectangle of it (with `clip`, cut at the
        output's edges, None when nothing is left)."""
        if clip:
            _, _, ow, oh = self.output_rect()
            left, top = max(0, x), max(0, y)
            right, bottom = min(ow, x + w), min(oh, y + h)
            if right <= left or bottom <= top:
                return None
            image = XSession.grab(self, left, top, right - left, bottom - top, self.output)
            if (left, top, right, bottom) == (x, y, x + w, y + h):
                return image
            # Outside the output is no window's: black, not the face.
            rows = []
            for row in range(y, y + h):
                if top <= row < bottom:
                    line = image.rgb[(row - top) * image.width * 3:(row - top + 1) * image.width * 3]
                    rows.append(b"\0" * 3 * (left - x) + line + b"\0" * 3 * (x + w - right))
                else:
                    rows.append(b"\0" * 3 * w)
            return Image(w, h, b"".join(rows))
        return XSession.grab(self, x, y, w, h, drawable or self.output)

    def grab_output(self):
        _, _, width, height = self.output_rect()
        return self.grab(0, 0, width, height)

    def grab_screen(self):
        return self.grab_output()


def _hollow_square(points, x, y, w, h):
    """Whether a glyph is an outlined square (the maximise sign; the
    restore sign is two of them overlapping): most of its bounding box's
    edge drawn, and not its inside (a cross touches its box at the
    corners only)."""
    if w < 6 or h < 6 or abs(w - h) > 2:
        return False
    edge = {(px, py) for px in range(x, x + w) for py in (y, y + h - 1)} | \
        {(px, py) for py in range(y, y + h) for px in (x, x + w - 1)}
    inside = [(px, py) for px in range(x + 2, x + w - 2) for py in range(y + 2, y + h - 2)]
    return (sum(p in points for p in edge) >= 0.6 * len(edge)
            and sum(p in points for p in inside) < len(inside) // 2)


class MutterWaylandApp(App):
    """The program drawing on Wayland under mutter: its windows from its
    own protocol log, its pixels found on the output."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._protocol = ProtocolLog(self)
        self.x.track(self)

    def environment(self):
        env = super().environment()
        env.pop("DISPLAY", None)
        env["WAYLAND_DEBUG"] = "client"
        return env

    def raw_output(self):
        return os.pread(self._log.fileno(), self.log_size(), 0)

    def log_size(self):
        return os.fstat(self._log.fileno()).st_size

    def output_since(self, offset):
        return os.pread(self._log.fileno(), max(0, self.log_size() - offset), offset)

    def output(self):
        text = self.raw_output().decode("utf-8", "replace")
        return "".join(line for line in text.splitlines(keepends=True)
                       if not PROTOCOL_LINE.match(line))

    def protocol(self):
        if not self._log.closed:
            self._protocol.update()
        return self._protocol

    def windows(self):
        if self._log.closed:
            return []
        return [Window(self, t.index) for t in self.protocol().toplevels if not t.destroyed]

    def wait_on_screen(self, timeout=5.0):
        if not wait_for(lambda: self.x.viewable(self.window), timeout):
            raise AssertionError("the main window (%s) was never found on the output"
                                 % (self.window.toplevel().size,))

    def _gone(self, error):
        status = self.proc.poll() if self.proc is not None else None
        return AssertionError("the main window is gone (%s); the program %s" % (
            error, "is still running" if status is None else "exited with status %s" % status))

    def origin(self):
        try:
            return self.x.surface_rect(self.window)[:2]
        except AssertionError as error:
            raise self._gone(error) from None

    def client_size(self):
        size = self.window.toplevel().size if self.window is not None else None
        if size is None:
            raise self._gone("no picture drawn")
        return size

    def on_screen(self, rect):
        ox, oy = self.origin()
        screen = self.x.output_screen
        return Rect(rect.left, rect.top,
                    max(1, min(rect.width, screen.width_in_pixels - ox - rect.left)),
                    max(1, min(rect.height, screen.height_in_pixels - oy - rect.top)))

    def grab(self, rect=None):
        ox, oy = self.origin()
        if rect is None:
            rect = self.on_screen(Rect(0, 0, *self.client_size()))
        return self.x.grab(ox + rect.left, oy + rect.top, rect.width, rect.height)

    def click(self, x, y, button=1):
        ox, oy = self.origin()
        self.x.click(*self.x.to_root(ox + x, oy + y), button=button)

    def hover(self, x, y):
        ox, oy = self.origin()
        self.x.move(*self.x.to_root(ox + x, oy + y))

    def click_control_handled(self, name, timeout=3.0):
        # The harness's, with the pointer's place on the output taken to
        # the X screen.
        rect = self.control_rect(name)
        ox, oy = self.origin()
        self.x.move(*self.x.to_root(ox + rect.centre[0], oy + rect.centre[1]))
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

    def frame_counter(self, rect):
        return ProtocolFrameCounter(self, rect)

    def restore(self):
        self.x.activate(self.window)

    def kill(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        self._log.close()


class MutterWaylandDriver(X11Driver):
    """The Linux program on Wayland under mutter, laid out for 96 dpi
    times the output's scale (set when mutter starts)."""

    def __init__(self, compositor):
        self.compositor = compositor

    def text_height(self, dpi=None):
        return super().text_height(96 * self.compositor.scale if dpi is None else dpi)

    def set_dpi(self, dpi):
        if dpi != 96 * self.compositor.scale:
            raise AssertionError("the nested output keeps the scale mutter started with (%d)"
                                 % self.compositor.scale)

    def new_app(self, case, t, accessible=False, **options):
        return MutterWaylandApp(case.x, t=t, accessible=accessible, **options)
