#!/usr/bin/env python3
"""The unit tests' header of the keyboard order table holds all of the
table: every control of the tab order, every walk with each of its keys and
the control after it, every key press with its lamp, in the table's order.
A walk lost on the way would leave the unit tests passing with less to
check.

    test_focus_walk_header.py [TABLE.json]
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "shared", "focus_walk.json")
GENERATOR = os.path.join(HERE, "focus_walk_header.py")
STROKE = {"Tab": "Key::Tab, {}", "Shift+Tab": "Key::Tab, {.shift = true}", "Left": "Key::Left, {}",
          "Right": "Key::Right, {}", "Up": "Key::Up, {}", "Down": "Key::Down, {}",
          "Space": "Key::Space, {}", "Enter": "Key::Enter, {}"}


class FocusWalkHeader(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        with open(TABLE, encoding="utf-8") as f:
            cls.table = json.load(f)
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "FocusWalk.h")
            subprocess.run([sys.executable, GENERATOR, TABLE, out], check=True)
            with open(out, encoding="utf-8") as f:
                cls.header = f.read()

    def body(self, name):
        """The initialiser of `name` in the header."""
        found = re.search(r"%s\{\n?(.*?)\n?\};" % re.escape(name), self.header, re.S)
        self.assertIsNotNone(found, "no %s in the header" % name)
        return found.group(1)

    def test_the_tab_order(self):
        names = re.findall(r'"([^"]*)"', self.body("kTabOrder"))
        self.assertEqual(names, self.table["tabOrder"])

    def test_every_walk_with_every_step(self):
        lines = [line for line in self.body("kWalks").splitlines() if line.strip()]
        self.assertEqual(len(lines), len(self.table["walks"]), "walks in the header")
        for line, (name, steps) in zip(lines, self.table["walks"].items()):
            with self.subTest(walk=name):
                self.assertTrue(line.strip().startswith("{%s, " % json.dumps(name, ensure_ascii=False)), line)
                got = re.findall(r'\{\{([^{}]*(?:\{[^{}]*\})?)\}, "([^"]*)"\}', line)
                self.assertEqual(got, [(STROKE[key], control) for key, control in steps])

    def test_every_key_press_with_its_lamp(self):
        lines = [line for line in self.body("kKeyPresses").splitlines() if line.strip()]
        self.assertEqual(len(lines), len(self.table["keyPresses"]), "key presses in the header")
        for line, (keys, lamp) in zip(lines, self.table["keyPresses"]):
            with self.subTest(keys=keys):
                self.assertEqual(re.findall(r"\{(Key::[^{}]*(?:\{[^{}]*\})?)\}", line), [STROKE[k] for k in keys])
                self.assertTrue(line.rstrip().endswith('}, "%s"},' % lamp), line)


if __name__ == "__main__":
    unittest.main()
