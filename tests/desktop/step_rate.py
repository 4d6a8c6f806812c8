"""Counts the steps the program delivers at a 1 ms period, for the step rate
test (test_step_rate.py) on X11 and under Wine; the platform's driver says
how the counter is started.

The counter is bench/TimerPrecision, which every build compiles next to the
program: the real form on the real backend, the scroll bar moved to 1 ms and
自動：開始 pressed once the window is on the screen, each step the form's own
Timer1Timer, with a time taken as it is delivered. Here only the count per
second matters: at 1 ms a sound timer gives close to a thousand steps a
second on a quiet machine, and a timer that fell back to the system's 10 ms
or 15.6 ms tick gives at most 100.
"""

import subprocess

# Over what a timer held to a 10 ms tick can give (100 a second at best),
# and under what a two-core machine busy with other work still gives at
# 1 ms: pinned to two cores with two busy loops on them, a sound timer under
# Wine gave 151 to 290 steps a second (its steps 3.3 ms apart at the median,
# the CPU shared all the time rather than stalled now and then).
LEAST_STEPS_PER_SECOND = 125
PERIOD_MS = 1
# About two seconds of steps at 1 ms.
STEPS = 2000


def rate(output):
    """Steps per second from TimerPrecision's output: (N − 1) over the time
    from the first step to the last."""
    # The first line is "start NS", the time the timer was started.
    stamps = [int(line) for line in output.splitlines() if line.strip().isdigit()]
    if len(stamps) < 2 or stamps[-1] <= stamps[0]:
        raise AssertionError("too few steps to count: %r" % output[:200])
    return (len(stamps) - 1) * 1e9 / (stamps[-1] - stamps[0]), len(stamps)


def count(argv, env, timeout):
    """Runs the counter and returns (steps per second, steps delivered).
    A program that does not finish its steps in `timeout` seconds fails."""
    done = subprocess.run(argv + [str(PERIOD_MS), str(STEPS)], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=timeout)
    if done.returncode != 0:
        raise AssertionError("the step counter ended with status %d: %s"
                             % (done.returncode, done.stderr.strip()))
    return rate(done.stdout)
