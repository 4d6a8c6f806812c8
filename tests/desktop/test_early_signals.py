"""A request to end the program that comes while it is still starting ends
it with status 0, from 5 ms after it is spawned on.

The program the user starts (bin/shingo) is a launcher that links the C
library alone: it holds SIGTERM, SIGINT and SIGHUP back from its first
instruction, long before the real program's two dozen libraries are
loaded, and the real program lets them through once its handlers are in
place. So the signal here goes at each delay counted from just before the
spawn, with no waiting for a handler to appear first."""

import os
import signal
import time

from harness import DesktopCase, only

# How long after the spawn a request to end the program comes: while the
# launcher starts, while the loader maps the real program's libraries,
# while the display opens, around the first frame, after it.
EARLY_DELAYS = [0.005, 0.010, 0.020, 0.040, 0.080, 0.160]
REQUESTS_TO_END = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]


@only("x11")
class EarlySignals(DesktopCase):

    def test_a_request_to_end_from_five_ms_after_the_spawn_ends_with_status_zero(self):
        for request in REQUESTS_TO_END:
            for delay in EARLY_DELAYS:
                with self.subTest(signal=request.name, delay_ms=delay * 1000):
                    started = time.monotonic()
                    app = self.launch(ready=False)
                    time.sleep(max(0.0, started + delay - time.monotonic()))
                    os.kill(app.pid, request)
                    self.assertExitsCleanly(app, what="after %s %.0f ms after the spawn, the program"
                                            % (request.name, delay * 1000))
