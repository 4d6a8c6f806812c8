"""Which window system the program takes when it starts: the Wayland
compositor that WAYLAND_DISPLAY names if it answers, the X server
otherwise. A session whose WAYLAND_DISPLAY is stale (the compositor gone,
a name left over in a shell) still gets its window on X; with neither, the
program says why for both and ends."""

import os
import shutil
import subprocess
import tempfile

from harness import only, DesktopCase, binary_path, program_path


@only("x11")
class BackendChoice(DesktopCase):

    def environment_with(self, **changes):
        env = dict(os.environ, NO_AT_BRIDGE="1")
        for key, value in changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def test_a_wayland_display_that_does_not_answer_leaves_the_window_on_x(self):
        runtime = tempfile.mkdtemp(prefix="shingo-runtime-")
        self.addCleanup(os.rmdir, runtime)
        # A name with no socket behind it, and a socket that is only a file.
        with open(os.path.join(runtime, "wayland-stale"), "w"):
            pass
        self.addCleanup(os.unlink, os.path.join(runtime, "wayland-stale"))
        for name in ("wayland-nobody", "wayland-stale", os.path.join(runtime, "wayland-nobody")):
            with self.subTest(WAYLAND_DISPLAY=name):
                app = self.launch(env=self.environment_with(WAYLAND_DISPLAY=name, XDG_RUNTIME_DIR=runtime))
                app.click_control("赤")
                self.assertSignal(app, "red", what="on X with WAYLAND_DISPLAY=%s" % name)
                app.kill()

    def test_with_neither_display_the_program_says_why_for_both(self):
        env = self.environment_with(DISPLAY=None, WAYLAND_DISPLAY="wayland-nobody",
                                    XDG_RUNTIME_DIR=tempfile.gettempdir())
        done = subprocess.run([binary_path()], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=20)
        self.assertNotEqual(done.returncode, 0, "the program started with no display at all")
        self.assertIn("cannot connect to the Wayland compositor wayland-nobody", done.stderr)
        self.assertIn("cannot open the X display", done.stderr)
        self.assertNotIn("Segmentation", done.stderr)
        self.assertLess(done.returncode, 128, "the program died of a signal: %s" % done.stderr)

    def test_a_program_without_its_wayland_module_says_so_and_takes_x(self):
        # The program alone in a folder of its own: the Wayland backend is a
        # module beside it, and here there is none.
        folder = tempfile.mkdtemp(prefix="shingo-alone-")
        self.addCleanup(shutil.rmtree, folder)
        alone = os.path.join(folder, "shingo")
        shutil.copy2(program_path(), alone)
        env = self.environment_with(DISPLAY=None, WAYLAND_DISPLAY="wayland-somewhere")
        done = subprocess.run([alone], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=20)
        self.assertIn("cannot load the Wayland backend: %s is missing" % os.path.join(folder, "libshingo-wayland.so"),
                      done.stderr)
        self.assertIn("cannot open the X display", done.stderr)
        # With X there, the same program opens its window on it.
        app = self.launch(env=self.environment_with(WAYLAND_DISPLAY="wayland-somewhere"), binary=alone)
        app.click_control("赤")
        self.assertSignal(app, "red", what="on X, the Wayland module missing")
