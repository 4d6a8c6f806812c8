#!/usr/bin/env python3
"""Writes the C++ header of the keyboard order table (tests/shared/focus_walk.json)
for the unit tests: python3 focus_walk_header.py TABLE.json OUT.h"""

import json
import sys

from generated_header import c_string, opening, write

KEYS = {
    "Tab": "{Key::Tab, {}}",
    "Shift+Tab": "{Key::Tab, {.shift = true}}",
    "Left": "{Key::Left, {}}",
    "Right": "{Key::Right, {}}",
    "Up": "{Key::Up, {}}",
    "Down": "{Key::Down, {}}",
    "Space": "{Key::Space, {}}",
    "Enter": "{Key::Enter, {}}",
}


def main(source, target):
    with open(source, encoding="utf-8") as f:
        table = json.load(f)
    lines = opening(source, "shingo::test::focuswalk") + [
        "struct Stroke { Key key; classlib::platform::Modifiers modifiers; };",
        "struct Step { Stroke stroke; std::string control; };",
        "struct Walk { std::string name; std::vector<Step> steps; };",
        "struct Press { std::vector<Stroke> keys; std::string lamp; };",
        "inline void PrintTo(const Walk& walk, std::ostream* os) { *os << walk.name; }",
        "inline void PrintTo(const Press& press, std::ostream* os) {",
        "    *os << press.keys.size() << \" keys, then \" << press.lamp;",
        "}",
        "inline const std::vector<std::string> kTabOrder{%s};" % ", ".join(c_string(n) for n in table["tabOrder"]),
        "inline const std::vector<Walk> kWalks{",
    ]
    for name, steps in table["walks"].items():
        body = ", ".join("{%s, %s}" % (KEYS[key], c_string(control)) for key, control in steps)
        lines.append("    {%s, {%s}}," % (c_string(name), body))
    lines.append("};")
    lines.append("inline const std::vector<Press> kKeyPresses{")
    for keys, lamp in table["keyPresses"]:
        lines.append("    {{%s}, %s}," % (", ".join(KEYS[k] for k in keys), c_string(lamp)))
    lines.append("};")
    lines.append("}  // namespace shingo::test::focuswalk")
    write(target, lines)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
