"""Automatic stepping at 1 ms really steps about every millisecond.

The screen cannot show this (it is sampled some 50 times a second), so the
steps are counted as the form receives them (step_rate.py): a timer that
fell back to a 10 ms tick fails here, however right every picture looks.
"""

import os

import step_rate
from harness import DesktopCase, binary_path, needs_stepping


@needs_stepping
class StepRate(DesktopCase):

    def test_one_ms_period_gives_hundreds_of_steps_a_second(self):
        counter = os.path.join(os.path.dirname(binary_path()), "bench", "TimerPrecision")
        self.assertTrue(os.access(counter, os.X_OK),
                        "no step counter at %s: the build compiles it beside the program"
                        % counter)
        env = dict(os.environ, NO_AT_BRIDGE="1")
        # 2000 steps take two seconds at 1 ms and twenty at 10 ms; the
        # timeout leaves room for a loaded machine either way.
        per_second, steps = step_rate.count([counter], env, timeout=120)
        self.assertEqual(steps, step_rate.STEPS)
        self.assertGreaterEqual(per_second, step_rate.LEAST_STEPS_PER_SECOND,
                                "%.0f steps/s at a 1 ms period" % per_second)
