"""A key held down repeats, as the desktop's repeat settings say, and stops
when it is let go: held on the scroll bar, the left arrow takes the period
down one millisecond a repeat. On X the server repeats the key; on Wayland
the program does, from the compositor's repeat rate and delay. The value is
read where a screen reader reads it (AT-SPI), not guessed from pixels."""

import time

import atspi_client as atspi
from harness import only, DesktopCase

# From 青, where the focus starts, to the scroll bar.
TABS_TO_THE_BAR = 6
HELD = 1.5  # seconds: past any usual repeat delay (X's 660 ms, sway's 600 ms)


@only("x11")
class KeyRepeat(DesktopCase):

    def test_a_held_arrow_repeats_until_it_is_let_go(self):
        atspi.screen_reader_on()
        app = self.launch(accessible=True)
        application = atspi.find_application(app.pid)
        frame = atspi.wait_for(lambda: application.childCount == 1 and application[0], 5)
        self.assertTrue(frame, "the application has no window: " + atspi.dump(application))
        bar = atspi.find(frame, "scroll bar", "ただ今の速さ(msec)")

        def value():
            return atspi.fresh(bar).queryValue().currentValue

        app.keys(*["Tab"] * TABS_TO_THE_BAR)
        self.assertTrue(atspi.wait_for(lambda: "focused" in {s for s in self.states(bar)}, 5),
                        "the scroll bar never got the focus")
        start = value()
        self.x.hold_key("Left")
        try:
            time.sleep(HELD)
        finally:
            self.x.let_go_key("Left")
        atspi.pump(0.3)
        held = value()
        steps = start - held
        # One press gives one step; a repeat at even 5 a second after a
        # one-second delay gives more than three.
        self.assertGreater(steps, 3, "the left arrow held %.1f s took the period from %d to %d: no repeat"
                           % (HELD, start, held))
        self.assertLess(steps, HELD * 1000, "more steps than milliseconds held: %d" % steps)
        # Let go, it stops.
        atspi.pump(0.8)
        self.assertEqual(value(), held, "the period went on changing after the key was let go")

    def states(self, node):
        import pyatspi
        return {pyatspi.stateToString(s) for s in atspi.fresh(node).getState().getStates()}
