"""The error box under Wine, with a timer that the test build refuses on
command (SHINGO_REFUSE_TIMERS=1; the shipped program has no such switch)."""

from harness import hollow_boxes, wait_for
from windesk import WineCase


class ErrorBox(WineCase):

    def launch_refusing(self):
        program = self.need("the test-hooks build", self.ctx.hooks_program)
        return self.launch(program=program, extra_env={"SHINGO_REFUSE_TIMERS": "1"})

    def wait_box(self, app):
        box = wait_for(lambda: app.proc.poll() is not None or next(
            (w for w in app.windows() if w.id != app.window.id), None), 10)
        self.assertIsNone(app.proc.poll(), "the program ended (status %s) instead of reporting "
                          "the refused timer; its output:\n%s" % (app.proc.poll(), app.output()))
        self.assertIsNotNone(box, "no error box after a refused timer; windows: %s"
                             % [self.x.title(w) for w in app.windows()])
        self.assertTrue(wait_for(lambda: self.x.viewable(box), 5), "the error box is not shown")
        return box

    def test_refused_timer_is_reported_and_the_program_goes_on(self):
        app = self.launch_refusing()
        app.click_control("自動：開始")
        box = self.wait_box(app)
        # The application title from the program's file name, not "Form1".
        self.assertEqual(self.x.title(box), "shingo", "the error box's caption")
        wait_for(lambda: self.x.active_window() == box.id, 3)
        self.assertEqual(self.x.active_window(), box.id, "the error box did not take the focus")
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
        wait_for(lambda: self.x.active_window() == app.window.id, 3)
        self.assertEqual(self.x.active_window(), app.window.id,
                         "the main window is not active again")
        self.assertEqual(app.signal(), "none", "a step came although the timer was refused")
        app.keys("Return")
        self.assertSignal(app, "blue", what="Enter after the box closed (focus back on 青?)")
        app.click_control("赤")
        self.assertSignal(app, "red", what="a click after the error box was closed")
        app.click_control("閉じる")
        self.assertExitsCleanly(app, timeout=10)

    def test_the_box_comes_again_on_every_refusal(self):
        app = self.launch_refusing()
        for attempt in (1, 2):
            with self.subTest(attempt=attempt):
                app.click_control("自動：開始")
                box = self.wait_box(app)
                app.keys("Return")
                self.assertTrue(wait_for(lambda: not self.x.exists(box)
                                         or not self.x.viewable(box), 5),
                                "Enter did not close error box %d" % attempt)
        app.keys("c")
        self.assertExitsCleanly(app, timeout=10)
