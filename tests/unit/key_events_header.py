#!/usr/bin/env python3
"""Writes the C++ header of the engines' keyboard events (tests/shared/key_events.json)
for the unit tests: python3 key_events_header.py TABLE.json OUT.h"""

import json
import sys

from generated_header import c_string, opening, write


def c_bool(value):
    return "true" if value else "false"


def event(e):
    return "{%s, %s, %s, %s, %s}" % (c_string(e["key"]), c_string(e["code"]), c_bool(e["shift"]),
                                     c_bool(e["control"]), c_bool(e["alt"]))


def main(source, target):
    with open(source, encoding="utf-8") as f:
        table = json.load(f)
    lines = opening(source, "shingo::test::keyevents") + [
        "struct Event { std::string key; std::string code; bool shift; bool control; bool alt; };",
        "// One chord as one engine sends it: its keydowns in order (the",
        "// modifiers' own first), and what the chord's own key must become.",
        "struct Chord {",
        "    std::string engine;",
        "    std::string chord;",
        "    std::vector<Event> events;",
        "    Key key;",
        "    char32_t character;",
        "    bool taken;",
        "};",
        "inline void PrintTo(const Chord& chord, std::ostream* os) { *os << chord.engine << ' ' << chord.chord; }",
        "inline const std::vector<Chord> kChords{",
    ]
    for engine, chords in table["engines"].items():
        for chord, events in chords.items():
            means = table["means"][chord]
            character = means["character"]
            lines.append("    {%s, %s, {%s}, Key::%s, %s, %s}," % (
                c_string(engine), c_string(chord), ", ".join(event(e) for e in events), means["key"],
                "U'%s'" % character if character else "0", c_bool(means["taken"])))
    lines.append("};")
    lines.append("}  // namespace shingo::test::keyevents")
    write(target, lines)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
