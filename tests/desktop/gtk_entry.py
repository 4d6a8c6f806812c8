"""A GTK 3 window titled "entry" with one text field, for the input-method
cases: it prints what the field shows, one line per change ("ready",
"preedit TEXT" while the input method composes, "text TEXT" for what is
in the field, "key NAME" for each key the window gets, "click X Y" for
each button press in the field, in its own coordinates), so that a test
can read what typing and clicking made of its input."""

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def say(kind, text=""):
    print("%s %s" % (kind, text), flush=True)


def main():
    window = Gtk.Window(title="entry")
    entry = Gtk.Entry()
    entry.connect("changed", lambda field: say("text", field.get_text()))
    entry.connect("preedit-changed", lambda field, preedit: say("preedit", preedit))
    # Before the field (and its input method) sees the key: a key that
    # never reaches the window is told apart from one the input method ate.
    window.connect("key-press-event",
                   lambda _w, event: say("key", Gdk.keyval_name(event.keyval)) or False)
    entry.connect("button-press-event",
                  lambda _w, event: say("click", "%d %d" % (event.x, event.y)) or False)
    window.add(entry)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    say("ready")
    Gtk.main()


if __name__ == "__main__":
    main()
