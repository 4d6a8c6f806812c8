"""The buttons by mouse and by keyboard under Wine: the same tables of cases
as the X11 suite, on the layout as the measured font scales it."""

from harness import CONTROL, TAB_ORDER, wait_for
from test_keyboard import FOCUS_WALKS, KEY_PRESSES
from test_lamps import CLICKS
from test_stepping import STEP_SEQUENCES
from windesk import WineCase


class ButtonsAndKeys(WineCase):

    def changed_controls(self, app, before, timeout=1.5):
        """Waits for the window to change from `before` and settle; returns
        the focusable controls whose pixels changed, and the new picture."""
        wait_for(lambda: app.grab() != before, timeout)
        after = app.settle()
        changed = set()
        for name in CONTROL:
            rect = app.control_rect(name)
            if before.crop(rect.left, rect.top, rect.width, rect.height) != \
                    after.crop(rect.left, rect.top, rect.width, rect.height):
                changed.add(name)
        return changed, after

    def test_each_click_leaves_exactly_its_lamp_lit(self):
        app = self.launch()
        for step, (button, expected) in enumerate(CLICKS, 1):
            app.click_control(button)
            self.assertSignal(app, expected, what="after click %d (%s)" % (step, button))

    def test_continue_steps_blue_yellow_red(self):
        for sequence in STEP_SEQUENCES:
            with self.subTest(clicks=" ".join(b for b, _ in sequence)):
                app = self.launch()
                for number, (button, expected) in enumerate(sequence, 1):
                    app.click_control(button)
                    self.assertSignal(app, expected,
                                      what="after click %d (%s)" % (number, button))

    def test_keys_click_the_focused_button(self):
        for keys, expected in KEY_PRESSES:
            with self.subTest(keys=" ".join(keys)):
                app = self.launch()
                app.keys(*keys)
                self.assertSignal(app, expected)
                self.assertIsNone(app.proc.poll(), "the program ended")

    def test_focus_walks(self):
        # The focused control is the one that changes looks as the focus
        # arrives; the one it left changes back.
        for walk, steps in FOCUS_WALKS.items():
            with self.subTest(walk=walk):
                app = self.launch()
                before = app.grab()
                focus = TAB_ORDER[0]
                for number, (key, expected) in enumerate(steps, 1):
                    app.keys(key)
                    changed, before = self.changed_controls(app, before)
                    self.assertEqual(changed, {focus, expected},
                                     "controls redrawn by %s #%d, from %s (expected focus on %s)"
                                     % (key, number, focus, expected))
                    focus = expected

    def test_escape_changes_nothing(self):
        app = self.launch()
        before = app.settle()
        app.keys("Escape")
        after = app.changes_within(before, 0.5)
        self.assertIsNone(after, "Esc changed the window: %s"
                          % (after and before.differing_pixels(after)))
        self.assertIsNone(app.proc.poll(), "Esc ended the program")
        app.keys("Return")
        self.assertSignal(app, "blue", what="after Esc then Enter (focus still on 青)")

    def test_enter_on_the_scroll_bar_changes_nothing(self):
        app = self.launch()
        bar = app.control_rect("scroll bar")
        initial = app.grab(bar)
        app.keys(*["Tab"] * 6)
        wait_for(lambda: app.grab(bar) != initial, 1.5)
        before = app.settle()
        app.keys("Return")
        after = app.changes_within(before, 0.5)
        self.assertIsNone(after, "Enter on the scroll bar changed the window: %s"
                          % (after and before.differing_pixels(after)))
        app.keys(*["S-Tab"] * 6 + ["space"])
        self.assertSignal(app, "blue", what="after going back from the scroll bar to 青")
