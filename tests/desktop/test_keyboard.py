"""The keyboard: focus order, keys that click buttons, keys that do nothing."""

import json
import os

from harness import CONTROL, DesktopCase, wait_for

# The keyboard order, written once for every suite (tests/shared).
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared", "focus_walk.json"),
          encoding="utf-8") as table_file:
    TABLE = json.load(table_file)

# What this suite calls each control (harness.CONTROL) and each key.
NAME = {"BtnBlue": "青", "BtnYellow": "黄", "BtnRed": "赤", "BtnReset": "リセット", "BitBtn1": "閉じる",
        "BtnContinue": "連続", "ScrollBar1": "scroll bar", "BtnStart": "自動：開始", "BtnStop": "自動：終了"}
KEY = {"Tab": "Tab", "Shift+Tab": "S-Tab", "Left": "Left", "Right": "Right", "Up": "Up", "Down": "Down",
       "Space": "space", "Enter": "Return"}

# Keys typed right after start (focus on 青) and the lamp lit afterwards.
# Space and Enter click the focused button; Tab, Shift+Tab and the arrow
# keys move the focus, wrapping at both ends of the nine controls.
KEY_PRESSES = [([KEY[k] for k in keys], lamp) for keys, lamp in TABLE["keyPresses"]]

# Focus walks from 青, key by key, with the control that has the focus after
# each key.
FOCUS_WALKS = {walk: [(KEY[key], NAME[control]) for key, control in steps]
               for walk, steps in TABLE["walks"].items()}
FIRST_FOCUS = NAME[TABLE["tabOrder"][0]]


def changed_controls(app, before, timeout=1.5):
    """Waits for the window to change from `before` and settle; returns the
    names of the focusable controls whose pixels changed."""
    wait_for(lambda: app.grab() != before, timeout)
    after = app.settle()
    changed = []
    for name in CONTROL:
        rect = app.control_rect(name)
        if before.crop(rect.left, rect.top, rect.width, rect.height) != \
                after.crop(rect.left, rect.top, rect.width, rect.height):
            changed.append(name)
    return set(changed), after


class Keyboard(DesktopCase):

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
                focus = FIRST_FOCUS
                for number, (key, expected) in enumerate(steps, 1):
                    app.keys(key)
                    changed, before = changed_controls(app, before)
                    self.assertEqual(changed, {focus, expected},
                                     "controls redrawn by %s #%d, from %s (expected focus on %s)"
                                     % (key, number, focus, expected))
                    focus = expected
                self.assertEqual(number, len(TABLE["walks"][walk]),
                                 "the walk typed %d of the table's keys" % number)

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
