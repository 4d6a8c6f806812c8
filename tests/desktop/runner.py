"""Runs the desktop tests on the desktop run.py set up and ends with the
line "N passed, N failed".

A test counts as failed if it or any of its subtests failed or raised. When
that happens the whole screen is saved to artifacts/ at once, while the
program is still on it, and the path is printed with the failure.

A skipped test counts as failed too: a test that could not test has not
passed. The only tests that may skip are the soak runs in SKIP_ALLOWED,
which run when `make soak` asks for them and skip otherwise.

Tests marked for one platform (harness.only) are left out on the other,
and tests that need what only some desktops offer (harness.requires, such
as an input method) are left out on the others; both are named in one
line, so that what did not run is never a surprise.
"""

import fnmatch
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOWS_TESTS = os.path.join(os.path.dirname(HERE), "windows")
sys.path.insert(0, HERE)

import harness  # noqa: E402

# Test ids (fnmatch patterns) that may skip: opt-in by design.
SKIP_ALLOWED = ["test_soak.*"]


def skip_allowed(test_id):
    return any(fnmatch.fnmatchcase(test_id, pattern) for pattern in SKIP_ALLOWED)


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
        # A subtest's skip arrives here with the subtest; it is the test's.
        owner = getattr(test, "test_case", test)
        if skip_allowed(owner.id()):
            self.skipped_tests.add(owner.id())
            super().addSkip(test, reason)
            return
        self.failed_tests.add(owner.id())
        self.stream.writeln("FAIL: %s skipped (%s); a skipped test has not passed"
                            % (test.id(), reason))
        try:
            raise AssertionError("skipped: %s" % reason)
        except AssertionError:
            super().addFailure(test, sys.exc_info())


def clear_artifacts():
    """Drops the pictures of an earlier run, so that what artifacts/ holds
    is always the evidence of the run that just ended."""
    if os.path.isdir(harness.ARTIFACTS):
        for name in os.listdir(harness.ARTIFACTS):
            if name.endswith(".png"):
                os.remove(os.path.join(harness.ARTIFACTS, name))


def leaves(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from leaves(item)
        else:
            yield item


def load(platform, patterns):
    """The tests of both folders that run on `platform`, and the ids of
    those left out as the other platform's."""
    loader = unittest.TestLoader()
    if patterns:
        loader.testNamePatterns = ["*%s*" % p for p in patterns]
    found = list(leaves(loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)))
    # The Windows program's own cases (tests/windows/test_*.py) are
    # Windows-only through their base class, windesk.WineCase.
    sys.path.insert(0, WINDOWS_TESTS)
    found += list(leaves(loader.discover(WINDOWS_TESTS, pattern="test_*.py",
                                         top_level_dir=WINDOWS_TESTS)))
    chosen, left_out = [], []
    for test in found:
        # A module that failed to import comes as a test that raises: it
        # runs everywhere, so that the error is seen.
        if isinstance(test, unittest.loader._FailedTest):
            chosen.append(test)
        elif platform in harness.platforms_of(test) and \
                set(harness.requirements_of(test)) <= harness.offered():
            chosen.append(test)
        else:
            left_out.append(test.id())
    return unittest.TestSuite(chosen), left_out


def run(platform, patterns):
    clear_artifacts()
    suite, left_out = load(platform, patterns)
    runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=2, resultclass=Result)
    result = runner.run(suite)
    ran = set(result.started)
    failed = result.failed_tests
    skipped = result.skipped_tests - failed
    passed = len(ran - failed - skipped)
    if left_out:
        print("%d tests are the other platform's or need what this desktop does not offer, "
              "and were left out: %s"
              % (len(left_out), ", ".join(sorted(left_out))))
    line = "%d passed, %d failed" % (passed, len(failed))
    if skipped:
        line += ", %d skipped (allowed: %s)" % (len(skipped), ", ".join(SKIP_ALLOWED))
    print(line)
    return 1 if failed or not ran else 0
