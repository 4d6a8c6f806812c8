"""Every road out of the program ends it with exit status 0."""

import os
import signal

from harness import only, DesktopCase


def click_close_box(case, app):
    buttons = case.x.title_buttons(app.window)
    if len(buttons) < 3:
        case.skipTest("the frame's close box could not be found (title-bar buttons: %s)"
                      % buttons)
    x, y, w, h = buttons[-1]  # the title layout ends with the close box
    case.x.click(x + w // 2, y + h // 2)


# How each road is taken, given the test case and the running program.
ROADS = [
    ("click on 閉じる(C)", lambda case, app: app.click_control("閉じる")),
    ("Space on 閉じる(C)", lambda case, app: app.keys(*["Tab"] * 4 + ["space"])),
    ("Enter on 閉じる(C)", lambda case, app: app.keys(*["Tab"] * 4 + ["Return"])),
    ("Enter on 閉じる(C) reached backwards", lambda case, app: app.keys(*["S-Tab"] * 5 + ["Return"])),
    ("C right after start", lambda case, app: app.keys("c")),
    ("Shift+C", lambda case, app: app.keys("C")),
    ("Alt+C", lambda case, app: app.keys("A-c")),
    ("Alt+Shift+C", lambda case, app: app.keys("A-C")),
    ("C while 閉じる(C) has the focus", lambda case, app: app.keys(*["Tab"] * 4 + ["c"])),
    ("C while the scroll bar has the focus", lambda case, app: app.keys(*["Tab"] * 6 + ["c"])),
    ("Alt+C while the scroll bar has the focus",
     lambda case, app: app.keys(*["Tab"] * 6 + ["A-c"])),
    ("Alt+C while 自動：終了 has the focus", lambda case, app: app.keys("S-Tab", "A-c")),
    ("C after a lamp was lit", lambda case, app: app.keys("Return", "Tab", "c")),
    ("Alt+F4", lambda case, app: app.keys("A-F4")),
    ("_NET_CLOSE_WINDOW from a taskbar", lambda case, app: case.x.request_close(app.window)),
    ("WM_DELETE_WINDOW", lambda case, app: case.x.send_delete_window(app.window)),
    ("the frame's close box", click_close_box),
    ("SIGTERM", lambda case, app: os.kill(app.pid, signal.SIGTERM)),
    ("SIGHUP (the session ends)", lambda case, app: os.kill(app.pid, signal.SIGHUP)),
    ("SIGINT (Ctrl+C in the terminal)", lambda case, app: os.kill(app.pid, signal.SIGINT)),
]


@only("x11")
class Closing(DesktopCase):

    def test_every_road_out_ends_with_status_zero(self):
        for road, take in ROADS:
            with self.subTest(road=road):
                app = self.launch()
                take(self, app)
                self.assertExitsCleanly(app, what="after %s, the program" % road)
                self.assertFalse(self.x.exists(app.window) and self.x.viewable(app.window),
                                 "the window is still on screen after %s" % road)

    def test_closing_after_work_on_the_window_ends_with_status_zero(self):
        # A window that has been used (lamps lit, focus moved by mouse and
        # keys) closes as cleanly as a fresh one.
        app = self.launch()
        for button in ("赤", "黄", "リセット", "青"):
            app.click_control(button)
        self.assertSignal(app, "blue")
        app.keys("Tab", "Tab", "space")
        self.assertSignal(app, "red")
        self.x.request_close(app.window)
        self.assertExitsCleanly(app)
