"""With an input method switched on (ibus and Mozc in hiragana, reached
through XIM: input_method.py), the keys do what they do without it.

First a GTK text field shows that the set-up really composes kana: "ka"
typed into it is "か" in composition and committed by Enter. Only then
can the program's cases fail: Enter, Space, Tab, C and Alt+C must reach
the program itself, not the input method. (run.py --input-method runs the
keyboard and closing cases in the same environment too.)"""

import os
import subprocess
import sys
import threading

from harness import DesktopCase, only, requires, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
GTK_ENTRY = os.path.join(HERE, "gtk_entry.py")

# Keys typed right after start (focus on 青), and what they must do: light
# a lamp, or end the program with status 0.
KEYS = [
    (["Return"], "blue"),
    (["space"], "blue"),
    (["Tab", "space"], "yellow"),
    (["Tab", "Tab", "Return"], "red"),
    (["S-Tab", "S-Tab", "S-Tab", "S-Tab", "S-Tab", "Return"], "exit"),
    (["c"], "exit"),
    (["C"], "exit"),
    (["A-c"], "exit"),
    (["Return", "Tab", "c"], "exit"),
]


class Lines:
    """The lines a child prints, collected as they come."""

    def __init__(self, stream):
        self.lines = []
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            self.lines.append(line.rstrip("\n"))

    def seen(self, line):
        return line in self.lines


@only("x11")
@requires("input method")
class InputMethod(DesktopCase):

    def test_a_gtk_text_field_composes_kana(self):
        entry = subprocess.Popen([sys.executable, GTK_ENTRY], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                 env=dict(os.environ, NO_AT_BRIDGE="1"))
        try:
            out = Lines(entry.stdout)
            self.assertTrue(wait_for(lambda: out.seen("ready "), 20),
                            "the GTK entry did not start: %s" % out.lines)
            window = wait_for(lambda: next((w for w in self.x.client_list()
                                            if self.x.title(w) == "entry"), None), 10)
            self.assertIsNotNone(window, "the GTK entry's window never appeared")
            self.assertTrue(wait_for(lambda: self.x.active_window() == window.id, 10),
                            "the GTK entry's window never became active")
            # A key at a time, each once the one before is shown in
            # composition, as a person types: XIM hands every key to the
            # server and back, and one that comes before the last is
            # answered can be lost on the way.
            self.x.key("k")
            self.assertTrue(wait_for(lambda: out.seen("preedit ｋ"), 10),
                            "typing 'k' composed nothing; the field showed %s" % out.lines)
            self.x.key("a")
            self.assertTrue(wait_for(lambda: out.seen("preedit か"), 10),
                            "typing 'ka' composed no か; the field showed %s. Without an input "
                            "method that composes, the cases of the program cannot fail"
                            % out.lines)
            self.x.key("Return")
            self.assertTrue(wait_for(lambda: out.seen("text か"), 10),
                            "Enter did not commit か: %s" % out.lines)
            self.assertNotIn("text ka", out.lines, "the field took the letters themselves")
        finally:
            entry.kill()
            entry.wait()

    def test_keys_do_what_they_do_without_it(self):
        for keys, expected in KEYS:
            with self.subTest(keys=" ".join(keys)):
                app = self.launch()
                app.keys(*keys)
                if expected == "exit":
                    self.assertExitsCleanly(app, timeout=5, what="after %s, the program"
                                            % " ".join(keys))
                else:
                    self.assertSignal(app, expected, what="after %s" % " ".join(keys))
                    self.assertIsNone(app.proc.poll(), "the program ended")
