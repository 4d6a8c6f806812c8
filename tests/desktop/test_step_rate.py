"""Automatic stepping at 1 ms really steps about every millisecond, on X11
and under Wine.

The screen cannot show this (it is sampled some 50 times a second), so the
steps are counted as the form receives them (step_rate.py): a timer that
fell back to a 10 ms or 15.6 ms tick fails here, however right every
picture looks.
"""

import step_rate
from harness import DesktopCase


class StepRate(DesktopCase):

    def test_one_ms_period_gives_hundreds_of_steps_a_second(self):
        argv, env = self.driver.step_counter()
        # 2000 steps take two seconds at 1 ms and twenty or more at a
        # system tick; the timeout leaves room for a loaded machine.
        per_second, steps = step_rate.count(argv, env, timeout=180)
        self.assertEqual(steps, step_rate.STEPS)
        self.assertGreaterEqual(per_second, step_rate.LEAST_STEPS_PER_SECOND,
                                "%.0f steps/s at a 1 ms period on %s" % (per_second, self.platform))
