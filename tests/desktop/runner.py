"""Runs the desktop tests and ends with the line "N passed, N failed".

    runner.py [PATTERN...]    (needs $DISPLAY and $SHINGO_BIN; see run.sh)

A test counts as failed if it or any of its subtests failed or raised. When
that happens the whole screen is saved to artifacts/ at once, while the
program is still on it, and the path is printed with the failure.
"""

import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402


class Result(unittest.TextTestResult):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.failed_tests = set()
        self.skipped_tests = set()
        self.started = {}

    def startTest(self, test):
        self.started[test.id()] = time.monotonic()
        super().startTest(test)

    def _evidence(self, test, label):
        # unittest reports a failure as soon as it happens, before tearDown,
        # so the program that failed is still on screen here.
        case = getattr(test, "test_case", test)
        if not isinstance(case, harness.DesktopCase):
            return
        try:
            path = case.save_evidence(label)
            self.stream.writeln("    screenshot: %s" % path)
            text = case.evidence_text()
            if text.strip():
                self.stream.writeln("    " + text.replace("\n", "\n    "))
        except Exception as error:  # evidence must never hide the failure itself
            self.stream.writeln("    (no screenshot: %s)" % error)

    def addFailure(self, test, err):
        self.failed_tests.add(test.id())
        self._evidence(test, test.id())
        super().addFailure(test, err)

    def addError(self, test, err):
        self.failed_tests.add(test.id())
        self._evidence(test, test.id())
        super().addError(test, err)

    def addSubTest(self, test, subtest, err):
        if err is not None:
            self.failed_tests.add(test.id())
            self._evidence(subtest, subtest.id())
        super().addSubTest(test, subtest, err)

    def addSkip(self, test, reason):
        self.skipped_tests.add(test.id())
        super().addSkip(test, reason)


def clear_artifacts():
    """Drops the pictures of an earlier run, so that what artifacts/ holds
    is always the evidence of the run that just ended."""
    if os.path.isdir(harness.ARTIFACTS):
        for name in os.listdir(harness.ARTIFACTS):
            if name.endswith(".png"):
                os.remove(os.path.join(harness.ARTIFACTS, name))


def main(patterns):
    clear_artifacts()
    loader = unittest.TestLoader()
    if patterns:
        loader.testNamePatterns = ["*%s*" % p for p in patterns]
    suite = loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=2, resultclass=Result)
    result = runner.run(suite)
    ran = {t for t in result.started}
    failed = result.failed_tests
    skipped = result.skipped_tests - failed
    passed = len(ran - failed - skipped)
    line = "%d passed, %d failed" % (passed, len(failed))
    if skipped:
        line += ", %d skipped" % len(skipped)
    print(line)
    return 1 if failed or not ran else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
