"""The error box under Wine, with a timer that the test build refuses on
command (SHINGO_REFUSE_TIMERS=1; the shipped program has no such switch)."""

from harness import hollow_boxes, wait_for
from windesk import WineCase, input_focus_in


class ErrorBox(WineCase):

    def launch_refusing(self):
        program = self.need("the test-hooks build", self.ctx.hooks_program)
        return self.launch(program=program, extra_env={"SHINGO_REFUSE_TIMERS": "1"})

    def wait_box(self, app, earlier):
        """The program's window that was not there before (`earlier`: the
        ids of its windows then, the main window and its taskbar button)."""
        box = wait_for(lambda: app.proc.poll() is not None or next(
            (w for w in app.windows() if w.id not in earlier), None), 10)
        self.assertIsNone(app.proc.poll(), "the program ended (status %s) instead of reporting "
                          "the refused timer; its output:\n%s" % (app.proc.poll(), app.output()))
        self.assertIsNotNone(box, "no error box after a refused timer; windows: %s"
                             % [self.x.title(w) for w in app.windows()])
        self.assertTrue(wait_for(lambda: self.x.viewable(box), 5), "the error box is not shown")
        return box

    def test_refused_timer_is_reported_and_the_program_goes_on(self):
        app = self.launch_refusing()
        earlier = {w.id for w in app.windows()}
        app.click_control("自動：開始")
        box = self.wait_box(app, earlier)
        # The application title from the program's file name, not "Form1".
        self.assertEqual(self.x.title(box), "shingo", "the error box's caption")
        self.assertTrue(wait_for(lambda: input_focus_in(self.x, box), 3),
                        "the error box did not take the keyboard focus")
        # Its text is drawn in glyphs, Japanese included, not in empty boxes.
        bx, by, bw, bh = self.x.root_rect(box)
        self.assertTrue(wait_for(lambda: len(self.x.grab(bx, by, bw, bh).ink()) > 100, 3),
                        "the error box shows no text")
        image = self.x.grab(bx, by, bw, bh)
        self.assertEqual(hollow_boxes(image.ink()), [],
                         "the error box shows empty boxes where glyphs should be")
        # While the box is open the window takes no input.
        app.click_control("赤")
        self.assertEqual(app.wait_signal("red", 0.5), "none",
                         "the window took a click while the error box was open")
        self.assertTrue(self.x.viewable(box), "a click on the window closed the error box")
        app.keys("Return")
        self.assertTrue(wait_for(lambda: not self.x.exists(box) or not self.x.viewable(box), 5),
                        "Enter did not close the error box")
        # Focus and activation come back; no step came from the refused timer.
        self.assertTrue(wait_for(app.has_input_focus, 5),
                        "the main window did not get the keyboard focus back")
        self.assertEqual(app.signal(), "none", "a step came although the timer was refused")
        app.click_control("赤")
        self.assertSignal(app, "red", what="a click after the error box was closed")
        app.click_control("閉じる")
        self.assertExitsCleanly(app, timeout=10)

    def test_the_box_comes_again_on_every_refusal(self):
        # 自動：開始 again while the timer stands enabled writes the value it
        # already holds, which asks for nothing; after 自動：終了 it asks anew.
        app = self.launch_refusing()
        for attempt in (1, 2):
            with self.subTest(attempt=attempt):
                earlier = {w.id for w in app.windows()}
                app.click_control("自動：開始")
                box = self.wait_box(app, earlier)
                app.keys("Return")
                self.assertTrue(wait_for(lambda: not self.x.exists(box)
                                         or not self.x.viewable(box), 5),
                                "Enter did not close error box %d" % attempt)
                self.assertTrue(wait_for(app.has_input_focus, 5),
                                "the main window did not get the keyboard focus back")
                app.click_control("自動：終了")
        app.keys("c")
        self.assertExitsCleanly(app, timeout=10)
