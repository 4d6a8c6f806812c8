"""What the unit tests' generated headers share: how a text becomes a C++
string, the opening every such header has, and how it is written."""

import json
import os


def c_string(text):
    return json.dumps(text, ensure_ascii=False)


def opening(source, namespace):
    """The header's first lines, up to and with its namespace: the includes
    its tables need and the library's Key."""
    return [
        "#pragma once",
        "// Generated from tests/shared/%s: do not edit." % source.replace("\\", "/").split("/")[-1],
        "#include <ostream>",
        "#include <string>",
        "#include <vector>",
        '#include "classlib/platform/Backend.h"',
        "namespace %s {" % namespace,
        "using classlib::platform::Key;",
    ]


def write(target, lines):
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
