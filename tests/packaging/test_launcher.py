#!/usr/bin/env python3
"""bin/shingo, the launcher, on its own: a copy of it in a folder of the
test's own, with a stand-in for the real program (or none) where the
build tree keeps it, lib/shingo/shingo beside the launcher.

It links the C library alone, so the dynamic loader is done with it at
once; it holds SIGTERM, SIGINT and SIGHUP back from its first instruction
and the program it starts finds them held; it passes its arguments and
environment on; and it says on one line why the program could not be
started, with a shell's status for it.

Usage: test_launcher.py LAUNCHER
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

LAUNCHER = sys.argv[1] if len(sys.argv) >= 2 else None

# What the stand-in reports: the signals held (SigBlk of its own status,
# as the process the launcher became), its arguments and one variable.
# The shell reads its status itself: while it waits for a child it holds
# nothing back (sigsuspend), so a child reading it would race.
STAND_IN = """#!/bin/sh
while read -r key value; do [ "$key" = SigBlk: ] && echo "SigBlk: $value"; done </proc/self/status
echo "arguments: $*"
echo "variable: $SHINGO_LAUNCHER_CHECK"
"""


class Launcher(unittest.TestCase):

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="shingo-launcher.")
        self.addCleanup(shutil.rmtree, self.work)
        # One level down, so that the install tree's place relative to it
        # (../lib/shingo and the like) is inside the test's folder as well.
        self.folder = os.path.join(self.work, "build")
        os.makedirs(os.path.join(self.folder, "lib", "shingo"))
        self.launcher = os.path.join(self.folder, "shingo")
        shutil.copy2(LAUNCHER, self.launcher)
        self.program = os.path.join(self.folder, "lib", "shingo", "shingo")

    def start(self, *arguments):
        return subprocess.run([self.launcher, *arguments], capture_output=True, text=True, timeout=30,
                              env=dict(os.environ, SHINGO_LAUNCHER_CHECK="passed on"))

    def test_links_the_c_library_alone(self):
        out = subprocess.run(["readelf", "-d", LAUNCHER], capture_output=True, text=True, check=True).stdout
        needed = [line.split("[", 1)[1].rstrip("]") for line in out.splitlines() if "(NEEDED)" in line]
        self.assertEqual(needed, ["libc.so.6"])

    def test_the_program_starts_with_the_requests_to_end_held_and_everything_passed_on(self):
        with open(self.program, "w") as f:
            f.write(STAND_IN)
        os.chmod(self.program, 0o755)
        run = self.start("--one", "two")
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        held = int(lines[0].split()[1], 16)
        for request in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=request.name):
                self.assertTrue(held & (1 << (request - 1)), lines[0])
        self.assertEqual(lines[1:], ["arguments: --one two", "variable: passed on"])

    def test_a_program_that_cannot_be_started_is_named_on_one_line(self):
        # (what is in the program's place, status, what the line says)
        cases = [
            (None, 127, "No such file or directory"),
            ("not executable", 126, "Permission denied"),
            ("folder", 126, "Permission denied"),
        ]
        for what, status, reason in cases:
            with self.subTest(program=what or "missing"):
                if os.path.isdir(self.program):
                    os.rmdir(self.program)
                elif os.path.exists(self.program):
                    os.unlink(self.program)
                if what == "not executable":
                    with open(self.program, "w") as f:
                        f.write(STAND_IN)
                    os.chmod(self.program, 0o644)
                elif what == "folder":
                    os.mkdir(self.program)
                run = self.start()
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(run.stdout, "")
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertTrue(lines[0].startswith("shingo: cannot start "), lines[0])
                self.assertIn(self.program, lines[0])
                self.assertTrue(lines[0].endswith(": " + reason), lines[0])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
