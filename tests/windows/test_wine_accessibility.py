"""The program as a Windows screen reader finds, hears and drives it: a
client of our own (a11yclient.exe, from the test build) in another process
of the same Wine prefix reads the window's MSAA objects, presses buttons,
sets the scroll bar and listens to WinEvents; what it sees is checked
against the table below and against the pixels on screen."""

import subprocess
import sys
import threading
import time

from harness import BLACK, LAMPS, READOUT_AREA, wait_for
from windesk import BUTTON_FACE, WineCase, input_focus_in, wine_exe

# Every object below the window's client object, in the window's order:
# role, name, description, value, states, shortcut, default action. The same
# nodes, names and states as the AT-SPI tree of the X11 build.
BUTTON = "focusable"
TREE = [
    ("graphic", "青", "消灯", "-", "readonly", "-", "-"),
    ("graphic", "黄", "消灯", "-", "readonly", "-", "-"),
    ("graphic", "赤", "消灯", "-", "readonly", "-", "-"),
    ("static text", "速い", "-", "速い", "readonly", "-", "-"),
    ("static text", "遅い", "-", "遅い", "readonly", "-", "-"),
    ("static text", "Label3", "-", "Label3", "readonly", "-", "-"),
    ("static text", "ただ今の速さ(msec)", "-", "ただ今の速さ(msec)", "readonly", "-", "-"),
    ("static text", "shingo 信号機デモ", "-", "shingo 信号機デモ", "readonly", "-", "-"),
    ("push button", "青", "-", "-", "focusable+focused", "-", "Press"),
    ("push button", "黄", "-", "-", BUTTON, "-", "Press"),
    ("push button", "赤", "-", "-", BUTTON, "-", "Press"),
    ("push button", "リセット", "-", "-", BUTTON, "-", "Press"),
    ("push button", "閉じる(C)", "-", "-", BUTTON, "Alt+C", "Press"),
    ("push button", "連続", "-", "-", BUTTON, "-", "Press"),
    ("scroll bar", "ただ今の速さ(msec)", "-", "1000", BUTTON, "-", "-"),
    ("push button", "自動：開始", "-", "-", BUTTON, "-", "Press"),
    ("push button", "自動：終了", "-", "-", BUTTON, "-", "Press"),
    # The status line, an alert named with the last status message (none yet).
    ("alert", "-", "-", "-", "normal", "-", "-"),
]

# Where Tab takes the focus from "青", one press at a time.
TAB_WALK = ["黄", "赤", "リセット", "閉じる(C)", "連続", "ただ今の速さ(msec)", "自動：開始", "自動：終了", "青"]

BAR = "scroll bar:ただ今の速さ(msec)"

E_INVALIDARG = 0x80070057


class Node:
    """One line of a11yclient's tree."""

    def __init__(self, line):
        fields = line.split("\t")
        if len(fields) != 9:
            raise AssertionError("a11yclient printed %r" % line)
        self.depth = int(fields[0])
        self.row = tuple(fields[1:8])
        self.role, self.name, self.description, self.value, self.states = fields[1:6]
        self.location = tuple(int(v) for v in fields[8].split(",")) if "," in fields[8] else fields[8]

    def __repr__(self):
        return "\t".join(self.row)


class Accessibility(WineCase):

    def client_path(self):
        path = self.ctx.tool("a11yclient.exe")
        if path is None:
            raise AssertionError("a11yclient.exe was not built (give --launcher from the test build)")
        return path

    def client(self, *args, timeout=60):
        """Runs a11yclient to the end; returns (status, lines)."""
        done = subprocess.run([wine_exe(), self.client_path(), *args], env=self.ctx.prefix.env(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace").splitlines()

    def start_client(self, *args):
        """Starts a11yclient and leaves it running; lines arrive in the
        returned list as it prints them."""
        proc = subprocess.Popen([wine_exe(), self.client_path(), *args], env=self.ctx.prefix.env(),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        lines = []

        def read():
            for raw in proc.stdout:
                lines.append(raw.decode("utf-8", "replace").rstrip("\r\n"))
        reader = threading.Thread(target=read, daemon=True)
        reader.start()

        def stop():
            if proc.poll() is None:
                proc.kill()
            proc.wait(10)
            reader.join(5)
        self.addCleanup(stop)
        return proc, lines, reader

    def tree(self):
        status, lines = self.client("tree")
        self.assertEqual(status, 0, "a11yclient tree: %s" % lines)
        nodes = [Node(line) for line in lines]
        self.assertEqual([n.depth for n in nodes], [0] + [1] * (len(nodes) - 1), lines)
        return nodes[0], nodes[1:]

    def node(self, role, name):
        _, children = self.tree()
        return next(n for n in children if (n.role, n.name) == (role, name))

    def test_tree_shows_every_control_with_role_name_state_value_and_shortcut(self):
        self.launch()
        root, children = self.tree()
        self.assertEqual((root.role, root.name), ("client", "Form1"), root)
        self.assertIn("focusable", root.states.split("+"))
        self.assertEqual([n.row for n in children], TREE,
                         "\n".join(repr(n) for n in [root] + children))

    def test_default_action_presses_blue_then_close_ends_the_program(self):
        app = self.launch()
        status, lines = self.client("do", "push button:青")
        self.assertEqual((status, lines), (0, ["done"]))
        self.assertSignal(app, "blue", what="after accDoDefaultAction on 青")
        self.assertEqual(self.node("graphic", "青").description, "点灯")
        self.assertEqual(self.node("graphic", "黄").description, "消灯")
        status, lines = self.client("do", "push button:閉じる(C)")
        self.assertEqual(status, 0, lines)
        self.assertExitsCleanly(app, timeout=10, what="after accDoDefaultAction on 閉じる(C)")

    def test_scroll_bar_value_is_set_as_dragging_does_and_bad_values_are_refused(self):
        app = self.launch()
        app.click_control("自動：開始")
        readout = READOUT_AREA.scaled(self.t)
        before = app.grab(readout)
        status, lines = self.client("set", BAR, "300")
        self.assertEqual((status, lines), (0, ["done"]))
        self.assertTrue(wait_for(lambda: app.grab(readout) != before, 2), "the readout did not change")
        # Stepping goes on at the new period: about 0.3 s between changes.
        changes = []
        last = app.signal()
        t0 = time.monotonic()
        while time.monotonic() - t0 < 2.5 and len(changes) < 6:
            state = app.signal()
            if state != last:
                changes.append(time.monotonic())
                last = state
            time.sleep(0.01)
        app.click_control("自動：終了")
        gaps = sorted(b - a for a, b in zip(changes, changes[1:]))
        self.assertGreaterEqual(len(gaps), 3, "too few steps at 300 ms: %s" % gaps)
        self.assertAlmostEqual(gaps[len(gaps) // 2], 0.3, delta=0.12, msg="step gaps: %s" % gaps)
        self.assertEqual(self.node("scroll bar", "ただ今の速さ(msec)").value, "300")
        self.assertEqual(self.readout_name(), "300")
        for bad in ("abc", "0"):
            with self.subTest(value=bad):
                status, lines = self.client("set", BAR, bad)
                self.assertEqual(status, 1, lines)
                self.assertTrue(lines and lines[0].startswith("error 0x%08x" % E_INVALIDARG), lines)
                self.assertEqual(self.node("scroll bar", "ただ今の速さ(msec)").value, "300")
                self.assertEqual(self.readout_name(), "300")

    def readout_name(self):
        """The readout's name: its text (the fourth label)."""
        _, children = self.tree()
        return [n for n in children if n.role == "static text"][2].name

    def test_lamp_location_is_where_its_picture_is_drawn(self):
        for dpi in (96, 120):
            with self.subTest(dpi=dpi):
                self.ctx.prefix.set_dpi(dpi)
                try:
                    t = self.ctx.text_height(dpi)
                    app = self.launch(t=t)
                    x, y, w, h = self.node("graphic", "青").location
                    ox, oy = app.origin()
                    c = LAMPS[0].circle(t)
                    self.assertEqual((x - ox, y - oy, w, h), (c.left, c.top, c.width, c.height),
                                     "the blue lamp at %d dpi" % dpi)
                    screen = self.x.grab(x - 1, y - 1, w + 2, h + 2)
                    self.assertEqual(screen.pixel(1 + w // 2, 1), BLACK, "the lamp's top outline")
                    self.assertEqual(screen.pixel(1 + w // 2, 0), BUTTON_FACE, "above the lamp")
                    self.assertEqual(screen.pixel(1, 1 + h // 2), BLACK, "the lamp's left outline")
                    self.assertEqual(screen.pixel(0, 1 + h // 2), BUTTON_FACE, "left of the lamp")
                finally:
                    self.ctx.prefix.set_dpi(96)

    def test_events_tell_the_focus_in_tab_order_and_the_lamps_at_one_second(self):
        app = self.launch()
        proc, lines, _ = self.start_client("watch", "30")
        self.assertTrue(wait_for(lambda: "ready" in lines, 20), "the client never listened: %s" % lines)
        for _ in TAB_WALK:
            app.keys("Tab")
            time.sleep(0.1)

        def focus():
            return [l.split("\t")[3] for l in lines if l.startswith("focus\t") and l.split("\t")[1] != "0"]
        # Each event is read back from the program, which takes a while on a
        # loaded machine; the order is what counts.
        self.assertTrue(wait_for(lambda: len(focus()) >= len(TAB_WALK), 60), "focus events: %s" % lines)
        self.assertEqual(focus(), TAB_WALK)

        app.click_control("自動：開始")

        # Each step darkens one lamp and lights the next (two description
        # changes, in the window's order); the objects are read back later
        # than the events came, so the order of the lamps named is checked.
        def named():
            order = []
            for l in lines:
                if l.startswith("description\t") and l.split("\t")[2] == "graphic":
                    name = l.split("\t")[3]
                    if not order or order[-1] != name:
                        order.append(name)
            return order
        self.assertTrue(wait_for(lambda: len(named()) >= 3, 30), "lamp events: %s" % lines)
        self.assertEqual(named()[:3], ["青", "黄", "赤"], lines)
        app.click_control("自動：終了")
        proc.kill()

    def test_object_held_after_the_program_exits_answers_an_error(self):
        app = self.launch()
        proc, lines, reader = self.start_client("hold", "graphic:青")
        self.assertTrue(wait_for(lambda: any(l.startswith("held\t") for l in lines), 30),
                        "the client did not get the lamp: %s" % lines)
        self.x.request_close(app.window)
        self.assertExitsCleanly(app, timeout=10, what="closed while a client holds a lamp")
        proc.stdin.write(b"\n")
        proc.stdin.flush()
        self.assertEqual(proc.wait(30), 0, lines)
        reader.join(5)
        after = next(l for l in lines if l.startswith("after\t")).split("\t")[1:]
        for field in after:
            what, code = field.split(" ")
            self.assertGreaterEqual(int(code, 16), 0x80000000, "%s after exit: %s" % (what, lines))

    def states_of(self, role, name):
        return self.node(role, name).states.split("+")

    def test_button_is_pressed_while_the_mouse_holds_it_and_says_so(self):
        app = self.launch()
        proc, lines, _ = self.start_client("watch", "60")
        self.assertTrue(wait_for(lambda: "ready" in lines, 20), "the client never listened: %s" % lines)

        def told():
            # State changes of the 青 button, as the listener read them.
            return [l for l in lines if l.startswith("state\t") and l.split("\t")[2:4] == ["push button", "青"]]
        self.assertNotIn("pressed", self.states_of("push button", "青"))
        before = len(told())
        ox, oy = app.origin()
        cx, cy = app.control_rect("青").centre
        self.x.move(ox + cx, oy + cy)
        self.x.press()
        try:
            held = wait_for(lambda: "pressed" in self.states_of("push button", "青"), 10)
            # Still pressed a moment later: it lasts as long as the hold.
            time.sleep(0.3)
            still = "pressed" in self.states_of("push button", "青")
            told_held = wait_for(lambda: len(told()) > before, 20)
            self.assertEqual(app.signal(), "none", "the click ran before the button was let go")
        finally:
            self.x.release()
        self.assertTrue(held, "the held button is not pressed: %s" % self.node("push button", "青"))
        self.assertTrue(still, "the held button stopped being pressed")
        self.assertTrue(told_held, "no state change was sent for the press: %s" % lines)
        self.assertTrue(wait_for(lambda: "pressed" not in self.states_of("push button", "青"), 10),
                        "the button is still pressed after the release")
        self.assertEqual(self.states_of("push button", "青"), ["focusable", "focused"])
        self.assertSignal(app, "blue", what="the release on 青")
        self.assertTrue(wait_for(lambda: len(told()) >= before + 2, 20),
                        "no state change was sent for the release: %s" % lines)
        proc.kill()

    def test_reader_is_answered_while_the_program_steps_every_millisecond(self):
        app = self.launch()
        status, lines = self.client("set", BAR, "1")
        self.assertEqual((status, lines), (0, ["done"]))
        app.click_control("自動：開始")
        # A screen reader hooked to every event, reading each object as the
        # events about it come, beside a client polling the blue lamp.
        proc, heard, _ = self.start_client("reader", "120")
        self.assertTrue(wait_for(lambda: "ready" in heard, 20), "the reader never listened: %s" % heard)
        status, lines = self.client("read", "graphic:青", "40", timeout=120)
        self.assertEqual(status, 0, lines)
        reads = [l.split("\t")[1] for l in lines if l.startswith("read\t")]
        self.assertEqual(len(reads), 40, lines)
        self.assertLessEqual(set(reads), {"点灯", "消灯"}, lines)
        # The lamp went on and off between the reads: the program stepped
        # while it answered them.
        self.assertTrue(any(a != b for a, b in zip(reads, reads[1:])), "the lamp never changed: %s" % reads)

        def spoken():
            # The lamps' changes the reader read back, as it would speak them.
            return [l for l in heard if l.startswith("description\t") and l.split("\t")[2] == "graphic"]
        self.assertTrue(wait_for(lambda: len(spoken()) >= 10, 60), "the reader read: %s" % heard[-10:])
        before_close = list(heard)
        self.assertEqual([l for l in before_close if "error" in l], [], "reads the program refused")
        self.assertGreater(len({l.split("\t")[4] for l in spoken()}), 1, "the lamps never changed: %s" % spoken())
        status, lines = self.client("do", "push button:閉じる(C)", timeout=120)
        self.assertEqual(status, 0, lines)
        self.assertExitsCleanly(app, timeout=10, what="閉じる(C) while stepping every millisecond")
        # The reader ends with the window and says how it fared.
        self.assertEqual(proc.wait(60), 0, heard[-5:])

    def heard_after(self, lines, press, what, timeout=30):
        """Does `press`, waits for the alert it raises, and returns every
        line the listening client printed for it."""
        mark = len(lines)
        press()
        self.assertTrue(wait_for(lambda: any(l.startswith("alert\t") for l in lines[mark:]), timeout),
                        "no alert after %s: %s" % (what, lines[mark:]))
        time.sleep(1.0)  # whatever else comes of it
        return lines[mark:]

    def test_presses_raise_an_alert_named_with_the_message_and_no_focus_event(self):
        app = self.launch()
        proc, lines, _ = self.start_client("watch", "240")
        self.assertTrue(wait_for(lambda: "ready" in lines, 20), "the client never listened: %s" % lines)
        # The status line is the window's last child.
        status = str(len(TREE))
        do = lambda name: lambda: self.assertEqual(self.client("do", "push button:" + name), (0, ["done"]))
        presses = [
            ("Space on 青", lambda: app.keys("space"), "青 点灯"),
            ("黄", do("黄"), "黄 点灯"),
            ("連続", do("連続"), "青 点灯"),
            ("連続 again", do("連続"), "黄 点灯"),
            ("リセット", do("リセット"), "消灯"),
            ("リセット again", do("リセット"), "消灯"),
            ("赤", do("赤"), "赤 点灯"),
        ]
        for what, press, message in presses:
            with self.subTest(press=what):
                heard = self.heard_after(lines, press, what)
                alerts = [l.split("\t")[1:4] for l in heard if l.startswith("alert\t")]
                print("    %s: %s" % (what, [l for l in heard if l.startswith("alert\t")]), file=sys.stderr)
                self.assertEqual(alerts, [[status, "alert", message]], heard)
                self.assertEqual([l for l in heard if l.startswith("focus\t")], [], "the focus moved: %s" % heard)
        self.assertSignal(app, "red", what="after the presses")

    def test_stepping_every_millisecond_raises_an_alert_at_the_start_and_the_stop_only(self):
        app = self.launch()
        self.assertEqual(self.client("set", BAR, "1"), (0, ["done"]))
        proc, lines, _ = self.start_client("watch", "240")
        self.assertTrue(wait_for(lambda: "ready" in lines, 20), "the client never listened: %s" % lines)
        begin = len(lines)
        self.heard_after(lines, lambda: app.click_control("自動：開始"), "自動：開始")
        time.sleep(2.0)  # three seconds of stepping in all
        mark = len(lines)
        stopped = self.heard_after(lines, lambda: app.click_control("自動：終了"), "自動：終了")
        during = [l for l in lines[begin:mark] if l.startswith("alert\t")]
        print("    at 1 ms for 3 s: %s, then %s" % (during, [l for l in stopped if l.startswith("alert\t")]),
              file=sys.stderr)
        self.assertEqual([l.split("\t")[3] for l in during], ["自動 開始 1 msec"], during)
        said = [l.split("\t")[3] for l in stopped if l.startswith("alert\t")]
        self.assertEqual(len(said), 1, stopped)
        self.assertRegex(said[0], r"^自動 終了 (青|黄|赤) 点灯$")

    def test_client_is_answered_while_the_error_box_is_open(self):
        program = self.need("the test-hooks build", self.ctx.hooks_program)
        app = self.launch(program=program, extra_env={"SHINGO_REFUSE_TIMERS": "1"})
        earlier = {w.id for w in app.windows()}
        app.click_control("自動：開始")
        box = wait_for(lambda: app.proc.poll() is not None or next(
            (w for w in app.windows() if w.id not in earlier), None), 10)
        self.assertIsNone(app.proc.poll(), "the program ended instead of reporting the refused timer")
        self.assertIsNotNone(box, "no error box after a refused timer")
        self.assertTrue(wait_for(lambda: self.x.viewable(box), 5), "the error box is not shown")

        # The window's tree, read while the box's own loop runs: every
        # control by role and name, the readout showing what 自動：開始
        # wrote before the timer was refused.
        _, children = self.tree()
        expected = [(role, "1000" if name == "Label3" else name) for role, name, *_ in TREE]
        self.assertEqual([(n.role, n.name) for n in children], expected,
                         "\n".join(repr(n) for n in children))
        self.assertEqual(self.node("graphic", "青").description, "消灯")
        self.assertEqual(self.node("scroll bar", "ただ今の速さ(msec)").value, "1000")
        self.assertTrue(self.x.viewable(box), "reading the tree closed the error box")

        self.assertTrue(wait_for(lambda: input_focus_in(self.x, box), 5),
                        "the error box does not have the keyboard focus")
        app.keys("Return")
        self.assertTrue(wait_for(lambda: not self.x.exists(box) or not self.x.viewable(box), 5),
                        "Enter did not close the error box")
        self.assertTrue(wait_for(app.has_input_focus, 5), "the main window did not get the focus back")
        # The program goes on, for the user and for the client.
        app.click_control("赤")
        self.assertSignal(app, "red", what="a click after the error box was closed")
        self.assertEqual(self.node("graphic", "赤").description, "点灯")
        status, lines = self.client("do", "push button:閉じる(C)")
        self.assertEqual(status, 0, lines)
        self.assertExitsCleanly(app, timeout=10, what="accDoDefaultAction on 閉じる(C) after the error box")
