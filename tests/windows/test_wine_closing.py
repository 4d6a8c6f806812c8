"""Every road out of the program ends it with exit status 0 under Wine,
the Windows-only ones included: the system menu and the end of the
session."""

from harness import wait_for
from test_closing import click_close_box
from windesk import WineCase, context


def shown_top_windows(x):
    return {w.id for w in x.root.query_tree().children if x.viewable(w)}


def system_menu_close(case, app):
    # Alt+Space opens the window's system menu (a popup of its own); C is
    # the accelerator of its Close item.
    before = shown_top_windows(case.x)
    app.keys("A-space")
    case.assertTrue(wait_for(lambda: shown_top_windows(case.x) - before, 3),
                    "Alt+Space opened no system menu")
    app.keys("c")


def end_session(case, app):
    # What Windows does at log-off: WM_QUERYENDSESSION, then WM_ENDSESSION.
    context().prefix.run_quiet(["wineboot", "--end-session"], 60)


# Every road the X11 suite takes whose Windows meaning is the same, plus the
# Windows-only ones. (Signals are not a Windows road.)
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
    ("the system menu's Close", system_menu_close),
    ("the end of the session", end_session),
]


class Closing(WineCase):

    def test_every_road_out_ends_with_status_zero(self):
        for road, take in ROADS:
            with self.subTest(road=road):
                app = self.launch()
                take(self, app)
                self.assertExitsCleanly(app, timeout=10, what="after %s, the program" % road)
                self.assertFalse(self.x.exists(app.window) and self.x.viewable(app.window),
                                 "the window is still on screen after %s" % road)

    def test_the_end_of_the_session_while_stepping(self):
        app = self.launch()
        app.click_control("自動：開始")
        self.assertSignal(app, "blue", timeout=3, what="after the first tick")
        end_session(self, app)
        self.assertExitsCleanly(app, timeout=10, what="at the end of the session, the program")
