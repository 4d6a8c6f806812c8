"""The reference: a two-button GTK 3 window, "GtkRef", with the buttons 青
and 黄, which Orca reads as it reads any GTK program. The test compares
what Orca says of shingo with what it says of this."""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    window = Gtk.Window(title="GtkRef")
    box = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL, spacing=8)
    for name in ("青", "黄"):
        box.pack_start(Gtk.Button(label=name), False, False, 0)
    window.add(box)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
