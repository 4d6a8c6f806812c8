"""A GTK 3 window titled "entry" with one text field, for the input-method
cases: it prints what the field shows, one line per change ("ready",
"preedit TEXT" while the input method composes, "text TEXT" for what is
in the field), so that a test can read what typing made of its keys."""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def say(kind, text=""):
    print("%s %s" % (kind, text), flush=True)


def main():
    window = Gtk.Window(title="entry")
    entry = Gtk.Entry()
    entry.connect("changed", lambda field: say("text", field.get_text()))
    entry.connect("preedit-changed", lambda field, preedit: say("preedit", preedit))
    window.add(entry)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    say("ready")
    Gtk.main()


if __name__ == "__main__":
    main()
