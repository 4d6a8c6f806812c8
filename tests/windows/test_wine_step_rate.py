"""Automatic stepping at 1 ms under Wine really steps about every
millisecond: the steps are counted as the form receives them
(tests/desktop/step_rate.py), so a timer that fell back to the system's
15.6 ms message timer fails here."""

import os

import step_rate
from windesk import WineCase, wine_exe


class StepRate(WineCase):

    def test_one_ms_period_gives_hundreds_of_steps_a_second(self):
        launcher = self.ctx.launcher
        self.assertIsNotNone(launcher, "run.py was given no test build (--launcher)")
        counter = os.path.join(os.path.dirname(launcher), "bench", "TimerPrecision.exe")
        self.assertTrue(os.path.isfile(counter),
                        "no step counter at %s: the test build compiles it" % counter)
        # 2000 steps take two seconds at 1 ms and over thirty at 15.6 ms;
        # the timeout leaves room for a loaded machine either way.
        per_second, steps = step_rate.count([wine_exe(), counter], self.ctx.prefix.env(),
                                            timeout=180)
        self.assertEqual(steps, step_rate.STEPS)
        self.assertGreaterEqual(per_second, step_rate.LEAST_STEPS_PER_SECOND,
                                "%.0f steps/s at a 1 ms period under Wine" % per_second)
