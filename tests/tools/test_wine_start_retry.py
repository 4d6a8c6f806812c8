"""tests/windows/wineprefix.py runs a Wine command again only when Wine lost
its start (LOST_START: the loader could not map the shared user data and
exited with status 1 before the command ran); every other failure stays a
failure. The command is a shell standing in for Wine, so no Wine is needed."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
import wineprefix  # noqa: E402

LOST = ("err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018", 1)
DONE = ("reg: The operation completed successfully", 0)
REFUSED = ("reg: Unable to access or create the specified registry key", 1)


class StandIn(wineprefix.WinePrefix):
    """A prefix whose commands are answered, one start after another, from
    a list of (output, status); the last answer repeats."""

    def __init__(self, root, answers):
        super().__init__()
        self.root = root
        self.answers = answers
        self.starts = 0

    def popen(self, args, extra_env=None, **kwargs):
        text, status = self.answers[min(self.starts, len(self.answers) - 1)]
        self.starts += 1
        return subprocess.Popen(["sh", "-c", 'printf "%s\\n" "$0"; exit ' + str(status), text],
                                **kwargs)


class LostStart(unittest.TestCase):

    def test_only_a_lost_start_is_run_again(self):
        cases = [
            # (what, answers, passes, starts)
            ("lost once, then done", [LOST, DONE], True, 2),
            ("lost every time", [LOST], False, wineprefix.START_ATTEMPTS),
            ("refused by the command", [REFUSED, DONE], False, 1),
            ("the same words with another status", [(LOST[0], 5), DONE], False, 1),
        ]
        for what, answers, passes, starts in cases:
            with self.subTest(what=what), tempfile.TemporaryDirectory() as root:
                prefix = StandIn(root, answers)
                try:
                    prefix.run_quiet(["reg", "add"], 30)
                    passed, error = True, ""
                except wineprefix.WineError as failure:
                    passed, error = False, str(failure)
                self.assertEqual(passed, passes, error)
                self.assertEqual(prefix.starts, starts)
                if not passed:
                    self.assertIn(answers[min(starts, len(answers)) - 1][0], error,
                                  "the failure carries what the command said")


if __name__ == "__main__":
    unittest.main()
