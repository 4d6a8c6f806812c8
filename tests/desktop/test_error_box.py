"""The error box holds the program's input while it is open: a click or keys
on the main window do nothing, and once the box is closed the focus is back
on the control that had it."""

import subprocess
import time

from Xlib import X

from harness import DesktopCase, open_fd_numbers, wait_for

# The focusable controls, whose looks show where the focus is.
FOCUSABLE = ["青", "黄", "赤", "リセット", "閉じる", "連続", "scroll bar", "自動：開始", "自動：終了"]


class ErrorBoxModality(DesktopCase):

    def launch_refusing(self):
        """The program, set to have its next timer refused: on X11 by a
        descriptor limit at the lowest free number, under Wine by the test
        build's switch."""
        if self.platform == "windows":
            import windesk
            program = windesk.context().hooks_program
            self.assertTrue(program, "give run.py the test build (--hooks-program)")
            return self.launch(program=program, extra_env={"SHINGO_REFUSE_TIMERS": "1"})
        app = self.launch()
        open_fds = open_fd_numbers(app.pid)
        lowest_free = next(n for n in range(len(open_fds) + 1) if n not in open_fds)
        subprocess.run(["prlimit", "--pid", str(app.pid),
                        "--nofile=%d:%d" % (lowest_free, lowest_free)], check=True)
        return app

    def focus_looks(self, app):
        image = app.settle()
        return {name: image.crop(r.left, r.top, r.width, r.height)
                for name in FOCUSABLE for r in [app.control_rect(name)]}

    def give_input_focus(self, window):
        """The X input focus to `window`, as a window manager that let the
        user click it would give it."""
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.x.display.sync()

    def move_out_of_the_way(self, app, box):
        """Moves the box to the screen's bottom-right corner, as a user
        would drag it, so that it covers no lamp of the main window."""
        _, _, bw, bh = self.x.root_rect(box)
        x = self.x.screen.width_in_pixels - bw - 40
        y = self.x.screen.height_in_pixels - bh - 60
        flags = 1 | (1 << 8) | (1 << 9) | (2 << 12)  # north-west gravity, x, y, from a pager
        self.x._to_root(box, "_NET_MOVERESIZE_WINDOW", [flags, x, y, 0, 0])
        ox, oy = app.origin()
        cw, ch = app.client_size()

        def clear():
            bx, by, bw_, bh_ = self.x.root_rect(box)
            return bx >= ox + cw or by >= oy + ch or bx + bw_ <= ox or by + bh_ <= oy
        self.assertTrue(wait_for(clear, 5), "the error box could not be moved off the main window")

    def test_the_window_takes_no_input_while_the_box_is_open(self):
        app = self.launch_refusing()
        # The focus to 自動：開始 by the keyboard, so that it is not where a
        # click would put it, and the box comes from its Space.
        app.keys("S-Tab", "S-Tab")
        before = self.focus_looks(app)
        earlier = {w.id for w in app.windows()}
        app.keys("space")
        box = wait_for(lambda: app.proc.poll() is not None or next(
            (w for w in app.windows() if w.id not in earlier), None), 10)
        self.assertIsNone(app.proc.poll(), "the program ended (status %s); its output:\n%s"
                          % (app.proc.poll(), app.output()))
        self.assertIsNotNone(box, "no error box after a refused timer")
        self.assertTrue(wait_for(lambda: self.x.viewable(box), 5), "the error box is not shown")
        self.move_out_of_the_way(app, box)

        # A click on 赤 lights nothing.
        app.click_control("赤")
        self.assertEqual(app.wait_signal("red", 0.7), "none",
                         "the window took a click while the error box was open")
        # Keys typed into the main window: C would close it, the arrows
        # would move its focus, none of them reaches the box's OK.
        self.give_input_focus(app.window)
        app.keys("Right", "Down", "c", "Tab")
        time.sleep(0.7)
        self.assertIsNone(app.proc.poll(), "C typed on the main window ended the program while "
                          "the error box was open")
        self.assertTrue(self.x.exists(box) and self.x.viewable(box),
                        "keys typed on the main window closed the error box")
        self.assertEqual(app.signal(), "none", "the lamps changed while the error box was open")

        # Closed as a user would: back to the box, then Enter.
        self.give_input_focus(box)
        app.keys("Return")
        self.assertTrue(wait_for(lambda: not self.x.exists(box) or not self.x.viewable(box), 5),
                        "Enter did not close the error box")
        self.assertTrue(wait_for(lambda: self.x.active_window() == app.window.id, 5),
                        "the main window is not active again after the box closed")
        # The focus is back on 自動：開始, shown as it was before the box:
        # every focusable control looks as it did then.
        after = wait_for(lambda: (lambda looks: looks if looks == before else None)(self.focus_looks(app)), 3)
        if after is None:
            looks = self.focus_looks(app)
            changed = [name for name in FOCUSABLE if looks[name] != before[name]]
            self.fail("after the error box closed, these controls look otherwise than before it "
                      "opened (the focus was on 自動：開始): %s" % changed)
        app.keys("Left")  # the keyboard works again: 自動：開始 → scroll bar
        self.assertTrue(wait_for(lambda: self.focus_looks(app)["自動：開始"] != before["自動：開始"], 3),
                        "keys after the box closed did not move the focus from 自動：開始")
        app.click_control("閉じる")
        self.assertExitsCleanly(app, timeout=10)

    def test_escape_space_and_the_close_box_keys_close_it_too(self):
        # Enter closes it in the case above; the other ways a user closes a
        # message box, one fresh box each.
        for key in ["Escape", "space", "A-F4"]:
            with self.subTest(key=key):
                app = self.launch_refusing()
                app.keys("S-Tab", "S-Tab")
                earlier = {w.id for w in app.windows()}
                app.keys("space")
                box = wait_for(lambda: app.proc.poll() is not None or next(
                    (w for w in app.windows() if w.id not in earlier), None), 10)
                self.assertIsNone(app.proc.poll(), "the program ended:\n%s" % app.output())
                self.assertIsNotNone(box, "no error box after a refused timer")
                self.assertTrue(wait_for(lambda: self.x.active_window() == box.id, 5),
                                "the error box did not take the focus")
                app.keys(key)
                self.assertTrue(wait_for(lambda: not self.x.exists(box) or not self.x.viewable(box), 5),
                                "%s did not close the error box" % key)
                self.assertTrue(wait_for(lambda: self.x.active_window() == app.window.id, 5),
                                "the main window is not active again after %s" % key)
                self.assertIsNone(app.proc.poll(), "%s on the box ended the program" % key)
                app.click_control("閉じる")
                self.assertExitsCleanly(app, timeout=10)
