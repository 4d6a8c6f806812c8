"""The accessibility module is loaded only when an assistive technology
wants it: the program's memory map shows it, or not, for each way a desktop
can say so; a screen reader switched on later finds the program all the
same; and without the module, or without a bus, the program runs as ever
and says nothing."""

import os
import shutil
import signal
import tempfile
import time

import atspi_client as atspi
import pyatspi
from harness import PROGRAM_FROM_LAUNCHER, only, DesktopCase, binary_path, program_path, wait_for

MODULE = "libshingo-atspi.so"
# Libraries only the module brings; none of them may be in a program that
# no assistive technology listens to.
BRIDGE_LIBRARIES = ("libshingo-atspi", "libatk-", "libatk-bridge", "libatspi", "libglib-2.0",
                    "libgobject-2.0", "libdbus-1")
# How long the program is given, after its first frame, to ask the bus and
# load the module if it were going to.
SETTLE = 1.5


def mapped(pid):
    """The file names in the process's memory map."""
    with open("/proc/%d/maps" % pid) as maps:
        return {os.path.basename(line.split()[-1]) for line in maps if "/" in line}


def module_beside_program():
    return os.path.join(os.path.dirname(program_path()), MODULE)


def module_files(pid):
    """The full paths of the accessibility module in the process's memory
    map."""
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split()[-1] for line in maps
                if "/" in line and os.path.basename(line.split()[-1]) == MODULE}


def bridge_libraries(pid):
    return sorted(name for name in mapped(pid) if name.startswith(BRIDGE_LIBRARIES))


@only("x11")
class AccessibilityOnDemand(DesktopCase):

    def launch_wanting(self, **env):
        return self.launch(accessible=True, env=dict(os.environ, **env))

    def assertSilentAndCloses(self, app):
        os.kill(app.pid, signal.SIGTERM)
        self.assertExitsCleanly(app)
        self.assertEqual(app.output(), "")

    def test_both_switches_off_loads_nothing(self):
        atspi.set_status(IsEnabled=False, ScreenReaderEnabled=False)
        app = self.launch(accessible=True)
        time.sleep(SETTLE)
        self.assertEqual(bridge_libraries(app.pid), [])
        self.assertSilentAndCloses(app)

    def test_either_switch_or_the_environment_loads_the_module(self):
        cases = [
            ("IsEnabled", {"IsEnabled": True, "ScreenReaderEnabled": False}, {}),
            ("ScreenReaderEnabled", {"IsEnabled": False, "ScreenReaderEnabled": True}, {}),
            ("GNOME_ACCESSIBILITY=1", {"IsEnabled": False, "ScreenReaderEnabled": False},
             {"GNOME_ACCESSIBILITY": "1"}),
            ("QT_ACCESSIBILITY=1", {"IsEnabled": False, "ScreenReaderEnabled": False},
             {"QT_ACCESSIBILITY": "1"}),
        ]
        for what, switches, env in cases:
            with self.subTest(what):
                atspi.set_status(**switches)
                app = self.launch_wanting(**env)
                self.assertTrue(wait_for(lambda: MODULE in mapped(app.pid), 5),
                                "the module was not loaded; mapped: %s" % bridge_libraries(app.pid))
                # The one built with the program, from beside it: never an
                # installed module of another build.
                self.assertEqual(module_files(app.pid), {module_beside_program()},
                                 "the module was loaded from elsewhere")
                application = atspi.find_application(app.pid)
                self.assertEqual(application.name, "shingo")
                self.assertSilentAndCloses(app)
        atspi.set_status(IsEnabled=False)

    def test_no_at_bridge_wins_over_every_switch(self):
        atspi.set_status(IsEnabled=True, ScreenReaderEnabled=True)
        self.addCleanup(atspi.set_status, IsEnabled=False)
        app = self.launch(accessible=False, env=dict(os.environ, GNOME_ACCESSIBILITY="1", NO_AT_BRIDGE="1"))
        time.sleep(SETTLE)
        self.assertEqual(bridge_libraries(app.pid), [])
        self.assertSilentAndCloses(app)

    def test_screen_reader_switched_on_later_finds_the_window_as_it_is(self):
        atspi.set_status(IsEnabled=False, ScreenReaderEnabled=False)
        app = self.launch(accessible=True)
        # Work done before anyone listened: the lamp is lit and the focus
        # has moved on to 黄.
        app.click_control("青")
        app.keys("Tab")
        self.assertSignal(app, "blue")
        time.sleep(SETTLE)
        self.assertEqual(bridge_libraries(app.pid), [])
        switched = time.monotonic()
        atspi.screen_reader_on()
        application = atspi.find_application(app.pid, timeout=5)
        frame = atspi.wait_for(lambda: application.childCount == 1 and application[0], 3)
        self.assertTrue(frame, atspi.dump(application))
        self.assertLess(time.monotonic() - switched, 5.0)
        self.assertEqual(atspi.fresh(atspi.find(frame, "image", "青")).description, "点灯")
        focused = [n.name for n in atspi.descendants(frame)
                   if atspi.fresh(n).getState().contains(pyatspi.STATE_FOCUSED)]
        self.assertEqual(focused, ["黄"], atspi.dump(frame))
        # It answers: an action through the bus acts on the window.
        self.assertTrue(atspi.find(frame, "push button", "赤").queryAction().doAction(0))
        self.assertSignal(app, "red")
        self.assertSilentAndCloses(app)

    def test_without_the_module_the_program_runs_silently(self):
        alone = tempfile.mkdtemp(prefix="shingo-alone-")
        self.addCleanup(shutil.rmtree, alone)
        # The launcher and the program it starts, in the build tree's
        # layout, with every module beside it (the Wayland backend's)
        # but this one.
        program = os.path.join(alone, "shingo")
        shutil.copy2(binary_path(), program)
        private = os.path.dirname(os.path.join(alone, PROGRAM_FROM_LAUNCHER))
        os.makedirs(private)
        shutil.copy2(program_path(), os.path.join(alone, PROGRAM_FROM_LAUNCHER))
        beside = os.path.dirname(program_path())
        for name in os.listdir(beside):
            if name.endswith(".so") and name != MODULE:
                shutil.copy2(os.path.join(beside, name), os.path.join(private, name))
        atspi.screen_reader_on()
        app = self.launch(accessible=True, binary=program, env=dict(os.environ, GNOME_ACCESSIBILITY="1"))
        time.sleep(SETTLE)
        self.assertEqual(bridge_libraries(app.pid), [])
        app.click_control("青")
        self.assertSignal(app, "blue")
        self.assertSilentAndCloses(app)

    def test_without_a_session_bus_the_program_runs_silently(self):
        runtime = tempfile.mkdtemp(prefix="shingo-nobus-")
        self.addCleanup(shutil.rmtree, runtime)
        env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        env["XDG_RUNTIME_DIR"] = runtime
        app = self.launch(accessible=True, env=env)
        time.sleep(SETTLE)
        self.assertEqual(bridge_libraries(app.pid), [])
        app.click_control("赤")
        self.assertSignal(app, "red")
        self.assertSilentAndCloses(app)
