"""With an input method switched on and composing in another program's
text field, the program that takes the focus from that field gets its
keys, not the input method.

A GTK 3 field (gtk_entry.py) is given "k", which the input method holds
in composition (ｋ). Then the program starts and takes the focus, and the
keys of the input-method case must do to it exactly what they do without
an input method; what the field shows meanwhile must come from focus
alone, never from the program's keys. On Wayland the program binds no
text-input protocol, so the compositor must take the keyboard back from
the input method when the focus leaves the field."""

import os
import subprocess
import sys

from harness import DesktopCase, only, requires, wait_for
from test_input_method import GTK_ENTRY, KEYS, Lines


@only("x11")
@requires("input method", "wayland")
class InputMethodElsewhere(DesktopCase):

    def setUp(self):
        super().setUp()
        self.entry = subprocess.Popen([sys.executable, GTK_ENTRY], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      text=True, env=dict(os.environ, NO_AT_BRIDGE="1"))
        self.addCleanup(self.entry.wait)
        self.addCleanup(self.entry.kill)
        self.out = Lines(self.entry.stdout)
        self.assertTrue(wait_for(lambda: self.out.seen("ready "), 20),
                        "the GTK entry did not start: %s" % self.out.lines)
        self.field = wait_for(lambda: next((w for w in self.x.client_list()
                                            if self.x.title(w) == "entry"), None), 10)
        self.assertIsNotNone(self.field, "the GTK entry's window never appeared")

    def compose_in_the_field(self):
        """Gives the field the focus and, unless it composes ｋ already,
        the key k; returns once it shows ｋ in composition."""
        self.x.activate(self.field)
        self.assertTrue(wait_for(lambda: self.x.active_window() == self.field.id, 10),
                        "the GTK entry's window never got the focus")
        if self.preedit() != "ｋ":
            count = len(self.out.lines)
            self.x.key("k")
            self.assertTrue(wait_for(lambda: self.preedit() == "ｋ", 10),
                            "k in the field gave %s: the input method is not composing"
                            % self.out.lines[count:])

    def preedit(self):
        shown = [line for line in list(self.out.lines) if line.startswith("preedit")]
        return shown[-1][len("preedit "):] if shown else ""

    def test_keys_do_what_they_do_without_it(self):
        for keys, expected in KEYS:
            with self.subTest(keys=" ".join(keys)):
                for earlier in self.apps:
                    earlier.kill()
                self.compose_in_the_field()
                count = len(self.out.lines)
                app = self.launch(alone=False)
                self.assertTrue(wait_for(lambda: self.x.active_window() == app.window.id, 10),
                                "the program's window did not take the focus")
                app.keys(*keys)
                if expected == "exit":
                    self.assertExitsCleanly(app, timeout=5, what="after %s, the program"
                                            % " ".join(keys))
                else:
                    self.assertSignal(app, expected, what="after %s" % " ".join(keys))
                    self.assertIsNone(app.proc.poll(), "the program ended")
                # Losing the focus drops the composition ("preedit "); a
                # key, a committed text or a new composition would be the
                # program's keys reaching the field or the input method.
                shown = self.out.lines[count:]
                self.assertEqual([line for line in shown if line != "preedit "], [],
                                 "while the program had the focus, the field showed %s"
                                 % shown)
