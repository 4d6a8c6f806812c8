"""The prefix keeps its desktop between programs (wineprefix.keep_desktop).

Without a user left on it, the Wine server closes the desktop one second
after a program ends and its owner, explorer, quits; a program started
meanwhile finds no desktop for its windows and ends at once. So after a
program has ended, the same explorer must still run well past that second,
in the suite's prefix on its display and in a prefix without one (as the
unit tests run), and what keeps the desktop shows nothing on the screen.
"""

import subprocess

from harness import wait_for
from windesk import WineCase, wine_exe

# The server's delay is one second; the rest is room for a busy machine.
WATCH_SECONDS = 4


class DesktopKept(WineCase):

    def test_the_desktop_outlives_the_programs_that_used_it(self):
        import wineprefix
        probe = self.need("the font probe", self.ctx.tool("fontprobe.exe"))
        without_display = wineprefix.WinePrefix()
        self.addCleanup(without_display.close)
        without_display.create()
        for where, prefix in [("on the suite's display", self.ctx.prefix),
                              ("without a display", without_display)]:
            with self.subTest(where=where):
                # A program that opens a window and ends: the font probe.
                done = subprocess.run([wine_exe(), probe, "IPAPGothic", "12", "0"],
                                      env=prefix.env(), stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 0, "the font probe %s: %s%s"
                                 % (where, done.stdout, done.stderr))
                owners = prefix.processes("explorer.exe")
                self.assertEqual(len(owners), 1, "the desktop's owners %s after a program "
                                 "ended: %s" % (where, owners))
                changed = wait_for(lambda: prefix.processes("explorer.exe") != owners,
                                   WATCH_SECONDS)
                self.assertFalse(changed, "%s the desktop's owner (explorer %s) did not "
                                 "outlive the program by %d s: now %s"
                                 % (where, owners, WATCH_SECONDS,
                                    prefix.processes("explorer.exe")))

        keepers = set(self.ctx.prefix.processes("cmd.exe"))
        self.assertTrue(keepers, "nothing keeps the suite's desktop")
        shown = [w for w in self.x.client_list() if self.x.pid_of(w) in keepers]
        self.assertEqual(shown, [], "what keeps the desktop has windows on the screen")
