"""Counts what the program draws, as the X server sees it: every request
that changes pixels of the program's window is reported through the DAMAGE
extension, however briefly those pixels last, so that a frame shown for a
millisecond is counted as surely as one shown for a second. Looking at the
screen now and then (GetImage) sees only what is there at that moment.

A frame here is one drawing request that reaches a given part of the
window: the X11 program sends each repaint to its window in one copy, and
Wine sends the window's changed part in one image.
"""

import select
import threading
import time

from Xlib import X
from Xlib import display as xdisplay
from Xlib.ext import damage

# DamageNotify's level has this bit set when more events follow for the
# same request.
MORE = 0x80


class FrameCounter:
    """Counts, from `start()` until `stop()`, the drawing requests that reach
    `rect` (client coordinates) of `window`, on a connection of its own.
    `on_frame(counter)`, if given, is called on the counter's thread right
    after each such request is reported, while the program may already be
    drawing the next."""

    def __init__(self, window_id, rect, on_frame=None):
        self.display = xdisplay.Display()
        if not self.display.has_extension("DAMAGE"):
            raise AssertionError("the X server has no DAMAGE extension")
        self.display.damage_query_version()
        self.window = self.display.create_resource_object("window", window_id)
        self.rect = rect
        self.on_frame = on_frame
        self.frames = 0
        self.times = []
        self._touched = False
        self._stop = threading.Event()
        self._thread = None
        self._damage = None

    def _reaches(self, area):
        r = self.rect
        return (area.x < r.left + r.width and r.left < area.x + area.width
                and area.y < r.top + r.height and r.top < area.y + area.height)

    def start(self):
        self._damage = self.window.damage_create(damage.DamageReportRawRectangles)
        self.display.sync()
        # A new damage object reports the whole window once: not a frame.
        while self.display.pending_events():
            self.display.next_event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def _run(self):
        while not self._stop.is_set():
            if self.display.pending_events() == 0:
                select.select([self.display.fileno()], [], [], 0.05)
                continue
            event = self.display.next_event()
            # python-xlib registers a copy of the event class per display.
            if type(event).__name__ != "DamageNotify":
                continue
            self._touched = self._touched or self._reaches(event.area)
            if event.level & MORE:
                continue
            if self._touched:
                self.frames += 1
                self.times.append(time.monotonic())
                if self.on_frame is not None:
                    self.on_frame(self)
            self._touched = False

    def stop(self):
        self._stop.set()
        if self._thread is not None:
            self._thread.join(5)
        try:
            if self._damage is not None:
                self.display.damage_destroy(self._damage)
            self.display.close()
        except Exception:
            pass  # the window went with the program
        return self.frames

    def __enter__(self):
        return self.start()

    def __exit__(self, *_):
        self.stop()


def frames_per_second(window_id, rect, seconds):
    """How many frames reach `rect` of the window per second, counted for
    `seconds`."""
    with FrameCounter(window_id, rect) as counter:
        started = time.monotonic()
        time.sleep(seconds)
        frames = counter.frames
        elapsed = time.monotonic() - started
    return frames / elapsed, frames
