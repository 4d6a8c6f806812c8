"""What Orca says of shingo, beside what it says of a GTK 3 window, on a
private desktop of its own (session.py): each step of a blind user's visit
and Orca's words for it, compared with a table.

    /usr/bin/python3 tests/screenreader/test_orca.py PROGRAM

Orca speaks nothing aloud here (SPEECHD_CMD=/bin/false); what it would say
is read from its debug log ("SPEECH OUTPUT: '...'")."""

import os
import subprocess
import sys
import time
import unittest

from session import Desktop, Orca, WaylandDesktop, wait_for

PROGRAM = None
DESKTOP = Desktop
REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_reference.py")

# (keys pressed, what Orca says), in order. Tab and Shift+Tab are echoed
# ("tab", "left shift") and the control that takes the focus is read;
# KP_Enter is Orca's "where am I" (desktop layout), which reads the focused
# control again; KP_Up (KP 8 with NumLock off) is one of Orca's flat review
# commands: Orca takes it, so shingo must not move its focus (it would, on
# an arrow key).
SHINGO_KEYS = [
    (["Tab"], ["tab ", "黄 push button."]),
    (["Tab"], ["tab ", "赤 push button."]),
    (["S-Tab"], ["left shift ", "黄 push button."]),
    (["KP_Enter"], ["黄 push button."]),
]
# After one Tab to 黄 (not compared: see the test).
GTK_KEYS = [
    (["S-Tab"], ["left shift ", "青 push button."]),
    (["Tab"], ["tab ", "黄 push button."]),
    (["KP_Enter"], ["黄 push button."]),
]
OPENING = ["Form1 frame.", "青 push button."]
# The error box as it opens: its title, its text, its button; and the
# window with its focus again once Enter has closed it.
ERROR_BOX = ["space ", "alert shingo.", "タイマーを取得できません.", "OK push button."]
BACK_FROM_THE_BOX = ["return ", "Form1 frame.", "自動：開始 push button."]


def description_changes(orca, since, name):
    """The accessible-description changes of the image `name` that Orca
    was told of since log line `since`, as their new values."""
    found = []
    marker = "object:property-change:accessible-description for [image | %s]" % name
    for line in orca.lines()[since:]:
        if marker in line:
            found.append(line.rsplit(", ", 1)[-1].rstrip(")"))
    return found


FOCUS_CHANGE = "ORCA: Changing locusOfFocus"
FLOODED = ("FLOOD", "DELUGE")


def status_said(orca, since, *words):
    """Orca's speech since log line `since` that has every one of `words`."""
    return [said for said in orca.said_since(since) if all(w in said for w in words)]


class WithOrca(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.desktop = DESKTOP().start()
        self.addCleanup(self.desktop.stop)

    def start_orca(self):
        orca = Orca(self.desktop)
        try:
            orca.start()
        except RuntimeError as error:
            self.fail(str(error))
        return orca

    def spawn(self, argv):
        process = self.desktop.spawn(argv)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process

    def walk(self, orca, steps):
        heard = []
        for keys, _ in steps:
            for key in keys:
                self.desktop.key(key)
            heard.append(orca.heard())
        return heard

    def test_shingo_opened_while_orca_runs_is_read_as_a_toolkit_program(self):
        orca = self.start_orca()
        process = self.spawn([PROGRAM])
        self.assertEqual(orca.heard(settle=2.0, timeout=20), OPENING, orca.tail())
        self.assertEqual(self.walk(orca, SHINGO_KEYS), [said for _, said in SHINGO_KEYS], orca.tail())
        # Space on 青 (the focus goes back there first): the lamp lights,
        # and Orca is told the lamp's new description.
        self.desktop.key("S-Tab")
        self.assertEqual(orca.heard(), ["left shift ", "青 push button."], orca.tail())
        mark = len(orca.lines())
        self.desktop.key("space")
        orca.heard()
        self.assertIn("点灯", wait_for(lambda: description_changes(orca, mark, "青"), 5), orca.tail())
        # A key Orca consumes never reaches shingo: the focus stays on 青.
        mark = len(orca.lines())
        self.desktop.key("KP_Up")
        orca.heard()
        self.assertIn("CONSUME:  True", "\n".join(orca.lines()[mark:]), orca.tail())
        self.desktop.key("KP_Enter")
        self.assertEqual(orca.heard(), ["青 push button."], orca.tail())
        self.assertIsNone(process.poll(), "shingo ended")

    def test_the_error_box_is_read_with_its_title_text_and_button_and_enter_closes_it(self):
        orca = self.start_orca()
        process = self.spawn([PROGRAM])
        self.assertEqual(orca.heard(settle=2.0, timeout=20), OPENING, orca.tail())
        # The timer 自動：開始 asks for is refused: with the limit at the
        # lowest free descriptor number the program can open nothing more.
        open_fds = {int(n) for n in os.listdir("/proc/%d/fd" % process.pid)}
        lowest_free = next(n for n in range(len(open_fds) + 1) if n not in open_fds)
        subprocess.run(["prlimit", "--pid", str(process.pid),
                        "--nofile=%d:%d" % (lowest_free, lowest_free)], check=True)
        for key in ("S-Tab", "S-Tab"):
            self.desktop.key(key)
        self.assertEqual(orca.heard()[-1:], ["自動：開始 push button."], orca.tail())
        self.desktop.key("space")
        self.assertEqual(orca.heard(settle=2.0), ERROR_BOX, orca.tail())
        self.desktop.key("Return")
        self.assertEqual(orca.heard(settle=2.0), BACK_FROM_THE_BOX, orca.tail())
        # The program goes on: the keyboard moves the focus again.
        self.desktop.key("Tab")
        self.assertEqual(orca.heard(), ["tab ", "自動：終了 push button."], orca.tail())
        self.assertIsNone(process.poll(), "shingo ended")

    def press_and_hear(self, orca, key, *words, within=1.5):
        """Presses `key` and waits up to `within` seconds for Orca to say
        every one of `words` in one utterance; returns what it said of them
        and whether the focus changed for Orca meanwhile."""
        mark = len(orca.lines())
        pressed = time.monotonic()
        self.desktop.key(key)
        heard = wait_for(lambda: status_said(orca, mark, *words), within - (time.monotonic() - pressed))
        self.assertTrue(heard, "after %s Orca did not say %s within %.1f s:\n%s"
                        % (key, " ".join(words), within, orca.tail()))
        orca.heard()  # let it finish, then look at the whole of it
        moved = [line for line in orca.lines()[mark:] if FOCUS_CHANGE in line]
        self.assertEqual(moved, [], "Orca's focus moved after %s" % key)
        return heard

    def test_each_press_says_the_lamp_lit_without_moving_the_focus(self):
        orca = self.start_orca()
        self.spawn([PROGRAM])
        self.assertEqual(orca.heard(settle=2.0, timeout=20), OPENING, orca.tail())
        spoken = {}
        # Space on 青 (which has the focus), on 黄 and 赤, then 連続 twice
        # (the first two steps of the cycle), then リセット.
        spoken["青"] = self.press_and_hear(orca, "space", "青", "点灯")
        # On the way to 連続, Space on 黄 and on 赤.
        for key, said, lamp in [("Tab", "黄 push button.", "黄"), ("Tab", "赤 push button.", "赤"),
                                ("Tab", "リセット push button.", None), ("Tab", "閉じる(C) push button.", None),
                                ("Tab", "連続 push button.", None)]:
            self.desktop.key(key)
            self.assertEqual(orca.heard()[-1:], [said], orca.tail())
            if lamp is not None:
                spoken[lamp] = self.press_and_hear(orca, "space", lamp, "点灯")
        spoken["連続 1"] = self.press_and_hear(orca, "space", "青", "点灯")
        spoken["連続 2"] = self.press_and_hear(orca, "space", "黄", "点灯")
        for said in ["閉じる(C) push button.", "リセット push button."]:
            self.desktop.key("S-Tab")
            self.assertEqual(orca.heard()[-1:], [said], orca.tail())
        spoken["リセット"] = self.press_and_hear(orca, "space", "消灯")
        # The same press again, with nothing to change, says it again.
        spoken["リセット again"] = self.press_and_hear(orca, "space", "消灯")
        for press, said in spoken.items():
            print("    Orca after %s: %s" % (press, said), file=sys.stderr)
            # Once per press.
            self.assertEqual(len(said), 1, "%s: %s" % (press, said))

    def test_stepping_every_millisecond_is_announced_and_never_floods_orca(self):
        orca = self.start_orca()
        self.spawn([PROGRAM])
        self.assertEqual(orca.heard(settle=2.0, timeout=20), OPENING, orca.tail())
        for _ in range(6):  # to the scroll bar
            self.desktop.key("Tab")
        orca.heard()
        self.desktop.key("Home")  # 1 ms
        self.desktop.key("Tab")  # to 自動：開始
        orca.heard()
        mark = len(orca.lines())
        self.desktop.key("space")
        time.sleep(3.0)
        running = len(orca.lines())
        self.desktop.key("Tab")  # to 自動：終了
        self.desktop.key("space")
        orca.heard(settle=2.0)
        lines = orca.lines()
        flooded = [line for line in lines[mark:] if any(word in line for word in FLOODED)]
        said_running = orca.said_since(mark)[:len(orca.said_since(mark)) - len(orca.said_since(running))]
        print("    stepping at 1 ms for 3 s: %d FLOOD or DELUGE lines in Orca's log; "
              "Orca said %s while stepping, then %s" % (len(flooded), said_running, orca.said_since(running)),
              file=sys.stderr)
        self.assertEqual(flooded[:3], [], "Orca flooded")
        # The status message's words, not the button's caption "自動：開始".
        started = [said for said in said_running if "自動 開始" in said]
        self.assertEqual(len(started), 1, said_running)
        self.assertIn("1 msec", started[0])
        # Nothing per step: the start, and the Tab's own words at most.
        self.assertLessEqual(len(said_running), 3, said_running)
        stopped = [said for said in orca.said_since(running) if "自動 終了" in said]
        self.assertEqual(len(stopped), 1, orca.said_since(running))
        self.assertTrue(any("%s 点灯" % lamp in stopped[0] for lamp in "青黄赤"), stopped)

    def test_orca_started_after_shingo_reads_the_window_and_the_focus(self):
        process = self.spawn([PROGRAM])
        # The window is up (and nothing of the accessibility module is
        # loaded, since nothing asked for it) before Orca starts.
        time.sleep(3.0)
        self.assertIsNone(process.poll())
        with open("/proc/%d/maps" % process.pid) as maps:
            self.assertNotIn("libshingo-atspi.so", maps.read())
        orca = self.start_orca()
        # Orca's own start-up words first, then the window it found.
        said = wait_for(lambda: orca.said_since(0)[-2:] == OPENING and orca.said_since(0), 20)
        self.assertEqual((said or orca.said_since(0))[-2:], OPENING, orca.tail())
        orca.mark_now()
        self.assertEqual(self.walk(orca, SHINGO_KEYS[:1]), [SHINGO_KEYS[0][1]], orca.tail())

    def test_the_gtk_reference_reads_the_same_keys_the_same_way(self):
        orca = self.start_orca()
        self.spawn(["/usr/bin/python3", REFERENCE])
        # Whether GTK's own opening reaches Orca depends on how fast its
        # window comes up against atk-bridge's registration, and without it
        # Orca does not echo the first key (it takes it as the one that
        # brings the application to its attention); neither is compared.
        # The keys after the first are.
        orca.heard(settle=2.0, timeout=20)
        self.desktop.key("Tab")
        self.assertEqual(orca.heard()[-1:], ["黄 push button."], orca.tail())
        self.assertEqual(self.walk(orca, GTK_KEYS), [said for _, said in GTK_KEYS], orca.tail())


if __name__ == "__main__":
    # --wayland: the program (and the GTK reference) on Wayland, headless
    # sway's (session.WaylandDesktop).
    if "--wayland" in sys.argv:
        sys.argv.remove("--wayland")
        DESKTOP = WaylandDesktop
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
