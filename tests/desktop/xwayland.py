"""The X session of the suite under sway's Xwayland (private_desktop's
SwayXwayland): the same X connection, XTest input and window properties
as on Xvfb, with what the compositor does in place of what an X window
manager would.

- The screen is read from the compositor (grim): a rootless Xwayland has
  no root window contents to read back. A window's own pixels are still
  read from the X server.
- A close request from a taskbar is the compositor's close of the window
  (swaymsg kill), which is what a Wayland taskbar asks sway for and what
  its key binding does: sway's X window manager ignores
  _NET_CLOSE_WINDOW.
- Keys for the window manager's own bindings (Alt+F4) go through wtype's
  virtual keyboard to sway: XTest's go straight to the X client with the
  focus, and sway never sees them. Xwayland takes that keyboard's keymap,
  so its own is put back afterwards.
- Maximising is sway's full screen, its one way to give a floating
  window the whole output; resizing is sway's own resize of the window.
"""

import harness
from harness import XSession, wait_for

# wtype's names for the modifiers of harness's key chords.
WTYPE_MODIFIERS = {"S": "shift", "C": "ctrl", "A": "alt"}


class XwaylandSession(XSession):

    def __init__(self, compositor):
        self.compositor = compositor
        super().__init__()

    def grab(self, x, y, w, h, drawable=None):
        if drawable is not None:
            return super().grab(x, y, w, h, drawable)
        width, height, rgb = self.compositor.grab(x, y, w, h)
        return harness.Image(width, height, rgb)

    def request_close(self, window):
        self.compositor.swaymsg("[id=%d] kill" % window.id)

    def window_manager_key(self, chord):
        modifiers = []
        while len(chord) > 2 and chord[1] == "-" and chord[0] in WTYPE_MODIFIERS:
            modifiers.append(WTYPE_MODIFIERS[chord[0]])
            chord = chord[2:]
        argv = ["wtype"]
        for m in modifiers:
            argv += ["-M", m]
        argv += ["-k", chord]
        for m in reversed(modifiers):
            argv += ["-m", m]
        done = self.compositor.tool(argv, text=True)
        if done.returncode != 0:
            raise RuntimeError("wtype: %s" % done.stderr)
        self.compositor.restore_keymap()

    def set_maximized(self, window, on):
        self.compositor.swaymsg("[id=%d] fullscreen %s" % (window.id, "enable" if on else "disable"))

    def resize(self, window, width, height):
        # sway sizes the container, border and title bar included: what
        # they take is seen once, and asked for on top.
        def size():
            geometry = window.get_geometry()
            return geometry.width, geometry.height
        before = size()
        self._resize_container(window, width, height)
        wait_for(lambda: size() != before, 2)
        got = size()
        if got != (width, height):
            self._resize_container(window, 2 * width - got[0], 2 * height - got[1])

    def _resize_container(self, window, width, height):
        self.compositor.swaymsg("[id=%d] resize set width %d px height %d px"
                                % (window.id, width, height))

    def close_box(self, window):
        return None  # sway's title bars have no buttons

    def title_buttons(self, window):
        return []

    def iconify(self, window):
        raise AssertionError("sway has no minimised state")
