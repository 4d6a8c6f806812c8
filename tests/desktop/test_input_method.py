"""With an input method switched on (ibus and Mozc in hiragana, reached
through XIM on X; fcitx5 and Mozc, the compositor's input method, on
Wayland: input_method.py), the keys do what they do without it.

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

COMPOSE_ATTEMPTS = 3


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
        # ibus's XIM server now and then drops its answer to a key (about
        # one run in three after the closing cases: the field got 'a' and
        # showed ｋ from then on), so a field that composed nothing is
        # tried afresh, twice at most; each attempt that failed is shown.
        failures = []
        for _ in range(COMPOSE_ATTEMPTS):
            failure = self.compose_ka_in_a_gtk_entry()
            if failure is None:
                break
            failures.append(failure)
            print("\n    the GTK entry's attempt failed: %s" % failure, file=sys.stderr)
        self.assertLess(len(failures), COMPOSE_ATTEMPTS,
                        "Without an input method that composes, the cases of the program "
                        "cannot fail:\n" + "\n".join(failures))

    def compose_ka_in_a_gtk_entry(self):
        """None once 'ka' typed into a GTK entry was か in composition and
        Enter committed it; else what went wrong."""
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
            for key, shown in (("k", "preedit ｋ"), ("a", "preedit か"), ("Return", "text か")):
                self.x.key(key)
                if not wait_for(lambda: out.seen(shown), 10):
                    return "after %r, no %r; the field showed %s" % (key, shown, out.lines)
            self.assertNotIn("text ka", out.lines, "the field took the letters themselves")
            return None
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
