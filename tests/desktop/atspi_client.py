"""The program as a screen reader finds it: the AT-SPI registry read through
Debian's pyatspi, the client library Orca is built on.

The bus comes from run.sh (a session bus; the accessibility bus launcher and
the registry start on demand). Events reach this process only while GLib's
main context runs, so every wait here pumps it.

Sections:
  pumping    running GLib's loop while waiting
  switches   org.a11y.Status, as a screen reader turns it on
  finding    the program's application object and the nodes in it
  Recorder   AT-SPI events with the time they arrived
  dump       the tree as text, for failure messages and the README
"""

import time

import pyatspi
from gi.repository import Gio, GLib

# ---------------------------------------------------------------- pumping


def pump(seconds=0.0):
    """Runs GLib's default main context for `seconds` (at least one round)."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.005)


def wait_for(probe, timeout):
    """Calls probe() with GLib's loop running in between until it answers
    something true or `timeout` seconds have passed; returns its last
    answer."""
    deadline = time.monotonic() + timeout
    while True:
        answer = probe()
        if answer or time.monotonic() >= deadline:
            return answer
        pump(0.02)


def fresh(node):
    """`node` with its cached properties dropped, so that the next read asks
    the program rather than what earlier events left in the cache."""
    node.clear_cache()
    return node


# ---------------------------------------------------------------- switches


def set_status(**switches):
    """Sets org.a11y.Status properties (IsEnabled, ScreenReaderEnabled) on
    the session bus's accessibility launcher, as a screen reader or the
    desktop's settings do; the launcher starts if it is not running."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for name, value in switches.items():
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", name, GLib.Variant("b", value))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)


def screen_reader_on():
    """What Orca's start-up leaves behind: the screen reader's switch on."""
    set_status(ScreenReaderEnabled=True)


# ---------------------------------------------------------------- finding


def find_application(pid, timeout=20.0):
    """The application object that the process `pid` registered. The first
    program on a new bus also waits for the bus launcher and the registry
    to start."""
    def probe():
        # The desktop's list of applications is cached and kept up to date
        # by the registry's events; a list read before the registry was
        # fully up may never see them, so it is read anew each time.
        desktop = fresh(pyatspi.Registry.getDesktop(0))
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.Error:
                continue  # an application that went away meanwhile
        return None
    app = wait_for(probe, timeout)
    if app is None:
        names = []
        for other in pyatspi.Registry.getDesktop(0):
            try:
                names.append((other.name, other.get_process_id()))
            except GLib.Error:
                pass
        raise AssertionError("process %d registered no application on the accessibility bus "
                             "within %.0f s; registered: %s" % (pid, timeout, names))
    return app


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(root, role, name):
    """The first node below `root` with the role name and name given."""
    for node in descendants(root):
        if node.getRoleName() == role and node.name == name:
            return node
    raise AssertionError("no %s named %r; the tree:\n%s" % (role, name, dump(root)))


# ---------------------------------------------------------------- Recorder


class Event:
    def __init__(self, when, kind, source, role, detail1, data):
        self.when, self.kind, self.source, self.role = when, kind, source, role
        self.detail1, self.data = detail1, data

    def __repr__(self):
        return "%s %s %r %s %r" % (self.kind, self.role, self.source, self.detail1, self.data)


class Recorder:
    """Listens to AT-SPI events of the given types while it lives; each
    event is kept with its arrival time, its source's role and name."""

    def __init__(self, *kinds):
        self.kinds = kinds
        self.events = []
        for kind in kinds:
            pyatspi.Registry.registerEventListener(self._on_event, kind)
        # The registration reaches the program through the registry; a round
        # lets it settle before the test acts.
        pump(0.3)

    def _on_event(self, event):
        try:
            source, role = event.source.name, event.source.getRoleName()
        except GLib.Error:
            source, role = None, None
        self.events.append(Event(time.monotonic(), event.type, source, role, event.detail1,
                                 event.any_data))

    def close(self):
        for kind in self.kinds:
            pyatspi.Registry.deregisterEventListener(self._on_event, kind)

    def of(self, kind, role=None):
        return [e for e in self.events if e.kind == kind and (role is None or e.role == role)]

    def clear(self):
        self.events = []


# ---------------------------------------------------------------- dump


def describe(node):
    parts = ["[%s] %r" % (node.getRoleName(), node.name)]
    if node.description:
        parts.append("description=%r" % node.description)
    states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    parts.append("states=" + ",".join(states))
    interfaces = node.get_interfaces()
    if "Value" in interfaces:
        v = node.queryValue()
        parts.append("value=%g range=%g..%g step=%g" % (v.currentValue, v.minimumValue,
                                                        v.maximumValue, v.minimumIncrement))
    if "Text" in interfaces:
        parts.append("text=%r" % node.queryText().getText(0, -1))
    if "Action" in interfaces:
        a = node.queryAction()
        parts.append("actions=" + ",".join(
            a.getName(i) + ("(%s)" % a.getKeyBinding(i) if a.getKeyBinding(i) else "")
            for i in range(a.nActions)))
    if "Image" in interfaces:
        parts.append("image=%r" % node.queryImage().imageDescription)
    if "Component" in interfaces:
        e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        parts.append("at=(%d,%d %dx%d)" % (e.x, e.y, e.width, e.height))
    for relation in node.getRelationSet():
        targets = [relation.getTarget(i).name for i in range(relation.getNTargets())]
        parts.append("%s=%s" % (pyatspi.relationToString(relation.getRelationType()), targets))
    return " ".join(parts)


def dump(node, depth=0):
    lines = ["  " * depth + describe(node)]
    for child in node:
        if child is not None:
            lines.append(dump(child, depth + 1))
    return "\n".join(lines)
