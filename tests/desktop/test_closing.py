"""Every road out of the program ends it with exit status 0: the same roads
on both platforms, and the few that only one platform has (signals on X11;
the system menu and the end of the session on Windows)."""

import os
import signal
import subprocess
import sys

import harness
from harness import DesktopCase, only, wait_for


def context():
    # The Windows driver's prefix, which only a Windows run has.
    import windesk
    return windesk.context()


def click_close_box(case, app):
    box = case.x.close_box(app.window)
    # Not finding the close box is a failure: a road not taken has not
    # been shown to end the program.
    case.assertIsNotNone(box, "the frame's close box could not be found (title-bar buttons: "
                         "%s)" % case.x.title_buttons(app.window))
    case.x.click(*box)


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
    # What Windows does at log-off: WM_QUERYENDSESSION, then WM_ENDSESSION,
    # to every top-level window of every process, a process at a time.
    # wineboot gives up (status 1) when any window of any process in the
    # prefix answers FALSE, and then never reaches the processes after it.
    # Once in a long run of the suite it has given up with shingo still
    # running, a refusal we have not seen again since (12 runs in a row of
    # the case below passed). The refusal is shown with wineboot's own trace,
    # which names each window's answer, and the session is ended once more:
    # a program that refused would refuse again and fail the test.
    for attempt in (1, 2):
        status, trace = run_end_session(case)
        if status == 0:
            return
        report = "wineboot --end-session ended with status %d:\n%s\nprocesses: %s" % (
            status, trace[-4000:], prefix_processes(context().prefix))
        if attempt == 1 and app.proc.poll() is None:
            print("\n" + report, file=sys.stderr)
            continue
        case.fail(report)


def run_end_session(case):
    prefix = context().prefix
    proc = prefix.popen(["wineboot", "--end-session"], {"WINEDEBUG": "-all,+wineboot"},
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                        start_new_session=True)
    try:
        _, trace = proc.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        case.fail("wineboot --end-session took longer than 60 s")
    return proc.returncode, trace.decode("utf-8", "replace")


def prefix_processes(prefix):
    names = []
    for pid in prefix.processes():
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                names.append("%d %s" % (pid, f.read().replace(b"\0", b" ").decode("utf-8", "replace")))
        except OSError:
            pass
    return "; ".join(names)


BOTH = ("x11", "windows")

# How each road is taken, given the test case and the running program, and
# the platforms that have it.
ROADS = [
    ("click on 閉じる(C)", lambda case, app: app.click_control("閉じる"), BOTH),
    ("Space on 閉じる(C)", lambda case, app: app.keys(*["Tab"] * 4 + ["space"]), BOTH),
    ("Enter on 閉じる(C)", lambda case, app: app.keys(*["Tab"] * 4 + ["Return"]), BOTH),
    ("Enter on 閉じる(C) reached backwards",
     lambda case, app: app.keys(*["S-Tab"] * 5 + ["Return"]), BOTH),
    ("C right after start", lambda case, app: app.keys("c"), BOTH),
    ("Shift+C", lambda case, app: app.keys("C"), BOTH),
    ("Alt+C", lambda case, app: app.keys("A-c"), BOTH),
    ("Alt+Shift+C", lambda case, app: app.keys("A-C"), BOTH),
    ("C while 閉じる(C) has the focus", lambda case, app: app.keys(*["Tab"] * 4 + ["c"]), BOTH),
    ("C while the scroll bar has the focus",
     lambda case, app: app.keys(*["Tab"] * 6 + ["c"]), BOTH),
    ("Alt+C while the scroll bar has the focus",
     lambda case, app: app.keys(*["Tab"] * 6 + ["A-c"]), BOTH),
    ("Alt+C while 自動：終了 has the focus", lambda case, app: app.keys("S-Tab", "A-c"), BOTH),
    ("C after a lamp was lit", lambda case, app: app.keys("Return", "Tab", "c"), BOTH),
    ("Alt+F4", lambda case, app: case.x.window_manager_key("A-F4"), BOTH),
    ("_NET_CLOSE_WINDOW from a taskbar",
     lambda case, app: case.x.request_close(app.window), BOTH),
    ("WM_DELETE_WINDOW", lambda case, app: case.x.send_delete_window(app.window), BOTH),
    ("the frame's close box", click_close_box, BOTH),
    ("SIGTERM", lambda case, app: os.kill(app.pid, signal.SIGTERM), ("x11",)),
    ("SIGHUP (the session ends)", lambda case, app: os.kill(app.pid, signal.SIGHUP), ("x11",)),
    ("SIGINT (Ctrl+C in the terminal)",
     lambda case, app: os.kill(app.pid, signal.SIGINT), ("x11",)),
    ("the system menu's Close", system_menu_close, ("windows",)),
    ("the end of the session", end_session, ("windows",)),
]


# Roads that only some desktops have (harness.requires): sway's title bars
# have no close box, and on Wayland no other client can send a window
# WM_DELETE_WINDOW (the compositor's close is the taskbar's road there).
ROAD_NEEDS = {"the frame's close box": "close box", "WM_DELETE_WINDOW": "X window properties"}


class Closing(DesktopCase):

    def test_every_road_out_ends_with_status_zero(self):
        not_here = []
        for road, take, platforms in ROADS:
            if self.platform not in platforms:
                continue
            if ROAD_NEEDS.get(road, "") not in harness.offered() | {""}:
                not_here.append(road)
                continue
            with self.subTest(road=road):
                app = self.launch()
                take(self, app)
                self.assertExitsCleanly(app, timeout=10, what="after %s, the program" % road)
                self.assertFalse(self.x.exists(app.window) and self.x.viewable(app.window),
                                 "the window is still on screen after %s" % road)
        if not_here:
            print("\n    this desktop has no road %s" % ", ".join(not_here), end=" ... ",
                  file=sys.stderr, flush=True)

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
        self.assertExitsCleanly(app, timeout=10)

    @only("windows")
    def test_the_end_of_the_session_while_stepping(self):
        app = self.launch()
        app.click_control("自動：開始")
        self.assertSignal(app, "blue", timeout=3, what="after the first tick")
        end_session(self, app)
        self.assertExitsCleanly(app, timeout=10, what="at the end of the session, the program")
