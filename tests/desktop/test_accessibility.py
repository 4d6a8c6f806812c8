"""The program as a screen reader finds, hears and drives it: its tree on the
AT-SPI bus, actions and values set through pyatspi, and the events that
arrive, checked against what the screen shows."""

import subprocess
import time

import atspi_client as atspi
import pyatspi
from harness import offered, only, open_fd_numbers, BLACK, BUTTON_FACE, CONTROL, LAMPS, READOUT_AREA, DesktopCase

# Every node below the window, in the window's order: role, name, and what a
# reader finds in it at start-up (a label's text, a lamp's description).
TREE = [
    ("image", "青", "消灯"),
    ("image", "黄", "消灯"),
    ("image", "赤", "消灯"),
    ("label", "速い", "速い"),
    ("label", "遅い", "遅い"),
    ("label", "Label3", "Label3"),
    ("label", "ただ今の速さ(msec)", "ただ今の速さ(msec)"),
    ("label", "shingo 信号機デモ", "shingo 信号機デモ"),
    ("push button", "青", None),
    ("push button", "黄", None),
    ("push button", "赤", None),
    ("push button", "リセット", None),
    ("push button", "閉じる(C)", None),
    ("push button", "連続", None),
    ("scroll bar", "ただ今の速さ(msec)", None),
    ("push button", "自動：開始", None),
    ("push button", "自動：終了", None),
    # The status line, where status messages are said; none yet.
    ("notification", "", None),
]

# Where Tab takes the focus from "青", one press at a time, round to "青".
TAB_WALK = ["黄", "赤", "リセット", "閉じる(C)", "連続", "ただ今の速さ(msec)", "自動：開始", "自動：終了", "青"]

DESCRIPTION = "object:property-change:accessible-description"
FOCUS = "object:state-changed:focused"


def states_of(node):
    return {pyatspi.stateToString(s) for s in atspi.fresh(node).getState().getStates()}


@only("x11")
class Accessibility(DesktopCase):

    def launch_accessible(self, t=12):
        """Starts the program with a screen reader's switch on the bus;
        returns it and its frame as the registry shows it."""
        atspi.screen_reader_on()
        app = self.launch(t=t, accessible=True)
        self.application = atspi.find_application(app.pid)
        frame = atspi.wait_for(lambda: self.application.childCount == 1 and self.application[0], 5)
        self.assertTrue(frame, "the application has no window: " + atspi.dump(self.application))
        return app, frame

    def lit_lamps(self, recorder):
        return [e for e in recorder.of(DESCRIPTION, "image") if e.data == "点灯"]

    def test_tree_shows_every_control_with_role_name_state_and_value(self):
        app, frame = self.launch_accessible()
        tree = atspi.dump(self.application)
        self.assertEqual(self.application.name, "shingo", tree)
        self.assertEqual(self.application.get_toolkit_name(), "classlib")
        self.assertEqual((frame.getRoleName(), frame.name), ("frame", "Form1"), tree)
        self.assertTrue({"active", "showing", "visible"} <= states_of(frame), tree)
        self.assertEqual([(c.getRoleName(), c.name) for c in frame], [(r, n) for r, n, _ in TREE], tree)
        for node, (role, name, shown) in zip(frame, TREE):
            with self.subTest(role=role, name=name):
                states = states_of(node)
                self.assertTrue({"enabled", "sensitive", "visible", "showing"} <= states, states)
                self.assertEqual("focusable" in states, role in ("push button", "scroll bar"))
                self.assertEqual("focused" in states, (role, name) == ("push button", "青"))
                if role == "label":
                    self.assertEqual(node.queryText().getText(0, -1), shown)
                if role == "image":
                    self.assertEqual(node.description, shown)
                    self.assertEqual(node.queryImage().imageDescription, shown)
                if role == "push button":
                    action = node.queryAction()
                    self.assertEqual([action.getName(i) for i in range(action.nActions)], ["click"])
                    self.assertEqual(action.getKeyBinding(0), "<Alt>c" if name == "閉じる(C)" else "")
        bar = atspi.find(frame, "scroll bar", "ただ今の速さ(msec)")
        value = bar.queryValue()
        self.assertEqual((value.currentValue, value.minimumValue, value.maximumValue, value.minimumIncrement),
                         (1000, 1, 1000, 1))
        labelled = [r for r in bar.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        self.assertEqual([r.getTarget(0).getRoleName() + " " + r.getTarget(0).name for r in labelled],
                         ["label ただ今の速さ(msec)"], tree)
        # Reading all this changed nothing on screen.
        self.assertSignal(app, "none")

    def test_click_action_lights_blue_and_closes_with_status_0(self):
        app, frame = self.launch_accessible()
        lamp = atspi.find(frame, "image", "青")
        self.assertTrue(atspi.find(frame, "push button", "青").queryAction().doAction(0))
        # Its description is 消灯 from the start, so waiting for any text
        # would not wait for the click at all.
        lit = atspi.wait_for(lambda: atspi.fresh(lamp).description == "点灯", 3)
        self.assertTrue(lit, "the blue lamp's description after the click action: %r"
                        % atspi.fresh(lamp).description)
        self.assertSignal(app, "blue", what="after the click action on 青")
        self.assertEqual([atspi.fresh(atspi.find(frame, "image", n)).description for n in ("黄", "赤")],
                         ["消灯", "消灯"])
        self.assertTrue(atspi.find(frame, "push button", "閉じる(C)").queryAction().doAction(0))
        self.assertExitsCleanly(app, what="after the click action on 閉じる(C), the program")

    def test_lamp_events_arrive_blue_yellow_red_while_stepping_at_1000_ms(self):
        app, frame = self.launch_accessible()
        recorder = atspi.Recorder(DESCRIPTION)
        self.addCleanup(recorder.close)
        self.assertTrue(atspi.find(frame, "push button", "自動：開始").queryAction().doAction(0))
        lit = atspi.wait_for(lambda: len(self.lit_lamps(recorder)) >= 3 and self.lit_lamps(recorder), 6)
        self.assertTrue(lit, "lamp events seen: %s" % recorder.events)
        self.assertEqual([e.source for e in lit[:3]], ["青", "黄", "赤"], recorder.events)
        # Each lamp that went out said so too, and nothing else happened.
        self.assertEqual({e.data for e in recorder.events}, {"点灯", "消灯"})

    def test_setting_the_value_to_300_shows_it_and_restarts_the_period(self):
        app, frame = self.launch_accessible()
        bar = atspi.find(frame, "scroll bar", "ただ今の速さ(msec)")
        readout = atspi.find(frame, "label", "Label3")
        recorder = atspi.Recorder(DESCRIPTION)
        self.addCleanup(recorder.close)
        self.assertTrue(atspi.find(frame, "push button", "自動：開始").queryAction().doAction(0))
        first = atspi.wait_for(lambda: self.lit_lamps(recorder), 3)
        self.assertTrue(first, "no lamp was lit within 3 s of 自動：開始: %s" % recorder.events)
        before = app.grab(READOUT_AREA)
        # Early in the 1000 ms period: the old schedule's next step is 0.9 s
        # away, the new one's 0.3 s.
        atspi.pump(max(0.0, first[0].when + 0.1 - time.monotonic()))
        moved = time.monotonic()
        bar.queryValue().currentValue = 300
        self.assertEqual(atspi.fresh(bar).queryValue().currentValue, 300)
        self.assertEqual(atspi.wait_for(lambda: atspi.fresh(readout).queryText().getText(0, -1) == "300"
                                        and "300", 2), "300")
        self.assertIsNotNone(app.changes_within(before, 1.0, READOUT_AREA), "the readout did not change")
        after = atspi.wait_for(lambda: [e for e in self.lit_lamps(recorder) if e.when > moved], 3)
        self.assertTrue(after, "no step after the move: %s" % recorder.events)
        gap = after[0].when - moved
        self.assertEqual(after[0].source, "黄")
        self.assertTrue(0.2 <= gap <= 0.65, "the next step came %.3f s after the move to 300 "
                        "(a restarted period gives 0.3 s, the old schedule 0.9 s)" % gap)

    def test_tab_moves_the_focus_and_tells_each_control_in_tab_order(self):
        app, frame = self.launch_accessible()
        recorder = atspi.Recorder(FOCUS)
        self.addCleanup(recorder.close)
        for _ in TAB_WALK:
            app.keys("Tab")
            atspi.pump(0.05)
        gained = atspi.wait_for(
            lambda: len([e for e in recorder.of(FOCUS) if e.detail1 == 1]) >= len(TAB_WALK)
            and [e.source for e in recorder.of(FOCUS) if e.detail1 == 1], 5)
        self.assertEqual(gained, TAB_WALK, recorder.events)
        lost = [e.source for e in recorder.of(FOCUS) if e.detail1 == 0]
        self.assertEqual(lost, ["青"] + TAB_WALK[:-1], recorder.events)

    def test_extents_of_the_blue_lamp_match_where_it_is_drawn(self):
        # On Wayland a window knows no place of its own on the screen: its
        # desktop coordinates are its window coordinates, in the
        # compositor's logical units (at output scale 2, two of the
        # window's pixels to each).
        wayland = "wayland" in offered()
        unit = getattr(self.x, "scale", 1) if wayland else 1

        def units(rect):
            return (rect.left // unit, rect.top // unit, -(-rect.right // unit) - rect.left // unit,
                    -(-rect.bottom // unit) - rect.top // unit)
        for dpi in (96 * unit,) if wayland else (96, 120):
            t = self.driver.text_height(dpi)
            with self.subTest(dpi=dpi):
                self.driver.set_dpi(dpi)
                self.addCleanup(self.driver.set_dpi, 96)
                app, frame = self.launch_accessible(t=t)
                ox, oy = (0, 0) if wayland else app.origin()
                sx, sy = app.origin()
                lamp = atspi.find(frame, "image", "青")
                e = lamp.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                box = LAMPS[0].box.scaled(t)
                self.assertEqual((e.x - ox, e.y - oy, e.width, e.height), units(box))
                image = lamp.queryImage()
                x, y = image.getImagePosition(pyatspi.DESKTOP_COORDS)
                w, h = image.getImageSize()
                circle = LAMPS[0].circle(t)
                self.assertEqual((x - ox, y - oy, w, h), units(circle))
                # On screen: the outline on the circle's top edge, the dark
                # fill at its centre, the window's face in the box's corner
                # (the screen's pixels: back from units to pixels).
                x, y, w, h = x * unit, y * unit, w * unit, h * unit
                ox, oy = ox * unit, oy * unit
                shot = self.x.grab(x - ox + sx, y - oy + sy, w, h)
                self.assertEqual(shot.pixel(w // 2, 0), BLACK)
                self.assertEqual(shot.pixel(w // 2, h // 2), LAMPS[0].dark)
                self.assertEqual(self.x.grab(e.x * unit - ox + sx + 1, e.y * unit - oy + sy + 1, 1, 1).pixel(0, 0),
                                 BUTTON_FACE)
                button = atspi.find(frame, "push button", "青").queryComponent().getExtents(pyatspi.WINDOW_COORDS)
                expected = CONTROL["青"].scaled(t)
                self.assertEqual((button.x, button.y, button.width, button.height), units(expected))

    def test_the_error_box_is_a_modal_alert_with_its_text_and_its_button(self):
        app, frame = self.launch_accessible()
        # A refused timer: the limit at the lowest free descriptor number.
        open_fds = open_fd_numbers(app.pid)
        lowest_free = next(n for n in range(len(open_fds) + 1) if n not in open_fds)
        subprocess.run(["prlimit", "--pid", str(app.pid),
                        "--nofile=%d:%d" % (lowest_free, lowest_free)], check=True)
        self.assertTrue(atspi.find(frame, "push button", "自動：開始").queryAction().doAction(0))
        box = atspi.wait_for(lambda: self.application.childCount == 2 and self.application[1], 5)
        self.assertTrue(box, "no second window after the refused timer: " + atspi.dump(self.application))
        tree = atspi.dump(self.application)
        self.assertEqual((box.getRoleName(), box.name), ("alert", "shingo"), tree)
        self.assertTrue(atspi.wait_for(lambda: {"active", "modal", "showing"} <= states_of(box), 3), tree)
        readable = [(c.getRoleName(), c.name) for c in box if c.getRoleName() != "image"]
        self.assertEqual(readable, [("label", "タイマーを取得できません."), ("push button", "OK")], tree)
        label = atspi.find(box, "label", "タイマーを取得できません.")
        self.assertEqual(label.queryText().getText(0, -1), "タイマーを取得できません.")
        ok = atspi.find(box, "push button", "OK")
        self.assertIn("focused", states_of(ok), tree)
        # The window below is still there, inactive while the box is up.
        self.assertNotIn("active", states_of(frame))
        # The button's action closes the box as a click would; the program
        # goes on, its window active again.
        self.assertTrue(ok.queryAction().doAction(0))
        self.assertTrue(atspi.wait_for(lambda: atspi.fresh(self.application).childCount == 1, 5),
                        "the box is still published: " + atspi.dump(self.application))
        self.assertTrue(atspi.wait_for(lambda: "active" in states_of(frame), 5), atspi.dump(self.application))
        self.assertIsNone(app.proc.poll(), "the program ended")
        self.assertTrue(atspi.find(frame, "push button", "閉じる(C)").queryAction().doAction(0))
        self.assertExitsCleanly(app, what="after the box was closed, the program")
