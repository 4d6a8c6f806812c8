"""tools/apt-get.sh waits, bounded, for a lock another process holds.

The real locks are never touched: each case makes lock files of its own in
a temporary folder (SHINGO_APT_LOCKS), holds one with a fake holder the way
dpkg (an fcntl lock) or a script with flock(1) would, and runs a fake
apt-get (SHINGO_APT_GET) that notes when it ran.

    test_apt_get.py [TOOLS-FOLDER]
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools")
SCRIPT = os.path.join(TOOLS, "apt-get.sh")

# What holds the lock: dpkg and apt take fcntl (POSIX) locks, a shell
# script that serialises its own apt-get calls takes flock(1)'s.
FCNTL_HOLDER = ("import fcntl, sys, time\n"
                "f = open(sys.argv[1], 'w')\n"
                "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                "print('held', flush=True)\n"
                "time.sleep(float(sys.argv[2]))\n"
                "print('%.3f' % time.time(), flush=True)\n")
HOLDERS = {
    "fcntl, as dpkg": lambda path, seconds: [sys.executable, "-c", FCNTL_HOLDER, path, str(seconds)],
    "flock(1)": lambda path, seconds: ["flock", path, "sh", "-c",
                                                 "echo held; sleep %s; date +%%s.%%N" % seconds],
}


class AptGetWaits(unittest.TestCase):

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="shingo-apt-test-")
        self.locks = [os.path.join(self.work, name) for name in ("lock-frontend", "lock", "lists-lock")]
        for path in self.locks:
            open(path, "w").close()
        self.ran = os.path.join(self.work, "ran")
        self.fake = os.path.join(self.work, "apt-get")
        with open(self.fake, "w") as out:
            out.write("#!/bin/sh\necho \"$(date +%%s.%%N) $*\" >> %s\n" % self.ran)
        os.chmod(self.fake, 0o755)
        self.holder = None

    def tearDown(self):
        if self.holder is not None:
            if self.holder.poll() is None:
                self.holder.kill()
                self.holder.wait()
            self.holder.stdout.close()
        subprocess.run(["rm", "-rf", self.work], check=False)

    def hold(self, kind, path, seconds):
        if self.holder is not None:
            self.holder.wait()
            self.holder.stdout.close()
        self.holder = subprocess.Popen(HOLDERS[kind](path, seconds), stdout=subprocess.PIPE, text=True)
        self.assertEqual(self.holder.stdout.readline().strip(), "held")
        return self.holder

    def run_script(self, timeout, *args):
        env = dict(os.environ, SHINGO_APT_LOCKS=" ".join(self.locks), SHINGO_APT_GET=self.fake,
                   SHINGO_APT_LOCK_TIMEOUT=str(timeout), SHINGO_APT_LOCK_POLL="0.1")
        started = time.monotonic()
        proc = subprocess.run([SCRIPT] + list(args), env=env, capture_output=True, text=True,
                              timeout=timeout + 60)
        return proc, time.monotonic() - started

    def runs(self):
        if not os.path.exists(self.ran):
            return []
        with open(self.ran) as f:
            return [line.split(" ", 1) for line in f.read().splitlines()]

    def test_free_locks_run_apt_get_at_once_with_its_arguments(self):
        proc, _ = self.run_script(30, "install", "-y", "pkg")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        # apt-get's own wait is what is left of the bound when it starts: a
        # second of it may have gone on a loaded machine.
        commands = [args for _, args in self.runs()]
        self.assertEqual(len(commands), 1, commands)
        passed = re.fullmatch(r"-o DPkg::Lock::Timeout=(\d+) install -y pkg", commands[0])
        self.assertIsNotNone(passed, commands)
        self.assertTrue(25 <= int(passed.group(1)) <= 30, commands)
        self.assertNotIn("waiting", proc.stderr)

    def test_a_held_lock_is_waited_for_and_its_holder_named(self):
        for kind in HOLDERS:
            for which in (0, 2):
                with self.subTest(holder=kind, lock=os.path.basename(self.locks[which])):
                    if os.path.exists(self.ran):
                        os.remove(self.ran)
                    holder = self.hold(kind, self.locks[which], 2)
                    proc, _ = self.run_script(60, "update")
                    let_go = float(holder.stdout.read().strip())
                    holder.wait()
                    self.assertEqual(proc.returncode, 0, proc.stderr)
                    self.assertIn("waiting", proc.stderr)
                    self.assertIn("%s is held by process %d (" % (self.locks[which], holder.pid),
                                  proc.stderr)
                    runs = self.runs()
                    self.assertEqual(len(runs), 1, proc.stderr)
                    # apt-get ran after the lock was let go, not beside it.
                    self.assertGreaterEqual(float(runs[0][0]), let_go, proc.stderr)

    def test_a_lock_held_past_the_bound_fails_clearly_and_runs_nothing(self):
        holder = self.hold("fcntl, as dpkg", self.locks[1], 60)
        proc, took = self.run_script(2, "install", "-y", "pkg")
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn("gave up after 2 s", proc.stderr)
        self.assertIn("%s is held by process %d (python3)" % (self.locks[1], holder.pid), proc.stderr)
        self.assertEqual(self.runs(), [])
        self.assertLess(took, 30, "the bound of 2 s was not kept")

    def fake_that_fails(self, times, message, status=100):
        """apt-get that fails the first `times` runs with `message` on its
        error output, then succeeds; each run is noted as before."""
        with open(self.fake, "w") as out:
            out.write("#!/bin/sh\n"
                      "echo \"$(date +%%s.%%N) $*\" >> %s\n"
                      "if [ \"$(wc -l < %s)\" -le %d ]; then echo '%s' >&2; exit %d; fi\n"
                      % (self.ran, self.ran, times, message, status))

    def test_a_lock_taken_between_the_look_and_apt_get_is_waited_for_again(self):
        # apt-get update takes the lists' lock without waiting: another
        # apt-get that took it after our look makes it fail at once.
        self.fake_that_fails(1, "E: Could not get lock /var/lib/apt/lists/lock. It is held by "
                                "process 4242 (apt-get)")
        proc, _ = self.run_script(30, "update")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(len(self.runs()), 2, proc.stderr)
        self.assertIn("waiting again", proc.stderr)

    def test_any_other_failure_is_apt_gets_own_and_not_retried(self):
        self.fake_that_fails(1, "E: Unable to locate package shingo-no-such-package", status=100)
        proc, _ = self.run_script(30, "install", "-y", "shingo-no-such-package")
        self.assertEqual(proc.returncode, 100, proc.stderr)
        self.assertEqual(len(self.runs()), 1, proc.stderr)
        self.assertIn("Unable to locate package", proc.stderr)

    def test_install_deps_goes_through_the_wait(self):
        """tools/install-deps.sh installs through apt-get.sh, so it waits
        too: a package that is missing makes it call apt-get, which must
        come only after the lock is free."""
        holder = self.hold("flock(1)", self.locks[0], 2)
        env = dict(os.environ, SHINGO_APT_LOCKS=" ".join(self.locks), SHINGO_APT_GET=self.fake,
                   SHINGO_APT_LOCK_TIMEOUT="60", SHINGO_APT_LOCK_POLL="0.1")
        proc = subprocess.run([os.path.join(TOOLS, "install-deps.sh"),
                               "shingo-no-such-package"], env=env, capture_output=True,
                              text=True, timeout=120)
        holder.wait()
        self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        self.assertIn("held by process %d (flock)" % holder.pid, proc.stderr)
        commands = [re.sub(r"^-o DPkg::Lock::Timeout=\d+ ", "", args) for _, args in self.runs()]
        self.assertEqual(commands[0], "update -qq", commands)
        self.assertTrue(commands[-1].endswith("shingo-no-such-package"), commands)


if __name__ == "__main__":
    unittest.main()
