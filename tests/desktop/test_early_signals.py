"""A request to end the program that comes while it is still starting ends
it with status 0, from the first instructions of main on."""

import os
import signal
import time

from harness import DesktopCase, only, wait_for

# How long after the program is started a request to end it comes: before
# the display is open, while it opens, around the first frame, after it.
EARLY_DELAYS = [0.005, 0.010, 0.020, 0.040, 0.080, 0.160]


def catches_sigterm(pid):
    """Whether the process has a handler for SIGTERM (SigCgt in its
    /proc status); None once it is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
    except OSError:
        return None
    return False


@only("x11")
class EarlySignals(DesktopCase):

    def test_sigterm_from_the_first_instructions_on_ends_with_status_zero(self):
        # The handlers are the first thing the program installs, before
        # the display, the fonts and the window: from then on any request
        # to end is a clean exit. What comes before them (the dynamic
        # loader's work) is measured by the benchmarks; here the signal
        # goes at each delay once the handler is in place, however long a
        # busy machine takes to get there.
        for delay in EARLY_DELAYS:
            with self.subTest(delay_ms=delay * 1000):
                started = time.monotonic()
                app = self.launch(ready=False)
                self.assertTrue(wait_for(lambda: catches_sigterm(app.pid), 10, interval=0.0005),
                                "the program never installed a SIGTERM handler; output:\n" + app.output())
                time.sleep(max(0.0, started + delay - time.monotonic()))
                os.kill(app.pid, signal.SIGTERM)
                self.assertExitsCleanly(app, what="after SIGTERM %.0f ms after the start, the program"
                                        % (delay * 1000))
