"""An input method switched on, as the Japanese users of the program have
it: on X, ibus with Mozc, in hiragana, serving X programs through ibus's
XIM server on the test desktop's display; on Wayland, fcitx5 with Mozc
(Fcitx5, below).

    im = InputMethod(display).start()
    env = im.environment()   # what a session with it sets for programs
    ...
    im.close()

ibus and Mozc run as nobody (unprivileged.py): Mozc converts nothing for
root and stays in direct input there. They get a home of their own, with
Mozc's ibus settings saying to start in hiragana (active_on_launch), and
a session bus of their own (dbus-run-session), ended with them. The
programs under test run as root and reach the input method through the X
server (XIM), which is how an X program meets it: XMODIFIERS=@im=ibus
names the server, and GTK_IM_MODULE=xim makes a GTK program use the same
road.
"""

import os
import shutil
import time

import unprivileged

# Mozc's ibus settings: the one engine, switched on (hiragana) from the
# start instead of in direct input.
MOZC_IBUS_CONFIG = """engines {
  name : "mozc-jp"
  longname : "Mozc"
  layout : "default"
  layout_variant : ""
  layout_option : ""
  rank : 80
}
active_on_launch: True
"""

ENGINE = "mozc-jp"
START_TIMEOUT = 30


class SetupError(RuntimeError):
    """The input method could not be set up; the message says why."""


class InputMethod:
    def __init__(self, display):
        self.display = display
        self.home = None
        self.proc = None
        self.log_path = None

    def start(self):
        missing = unprivileged.tools_missing("ibus-daemon", "ibus", "dbus-run-session")
        if not os.path.exists("/usr/lib/ibus-mozc/ibus-engine-mozc"):
            missing.append("ibus-mozc")
        if missing:
            raise SetupError("not installed: %s" % ", ".join(missing))
        self.home = unprivileged.private_home("shingo-ibus-")
        mozc = os.path.join(self.home, ".config", "mozc")
        os.makedirs(mozc)
        with open(os.path.join(mozc, "ibus_config.textproto"), "w") as out:
            out.write(MOZC_IBUS_CONFIG)
        unprivileged.chown_tree(self.home)
        self.log_path = os.path.join(self.home, "ibus.log")
        with open(self.log_path, "wb") as log:
            # No panel, no emoji picker: nothing but the daemon, its XIM
            # server and the engine. Settings from GSettings' in-memory
            # backend: ibus's defaults, nothing of the machine's.
            self.proc = unprivileged.popen(
                ["dbus-run-session", "--", "ibus-daemon", "--xim", "--panel=disable",
                 "--emoji-extension=disable"], self.home, self._env(), log=log)
        try:
            self._wait_ready()
        except BaseException:
            self.close()
            raise
        return self

    def _env(self):
        return {"DISPLAY": self.display, "GSETTINGS_BACKEND": "memory"}

    def _ibus(self, *args):
        return unprivileged.run(["ibus"] + list(args), self.home, self._env())

    def _wait_ready(self):
        """Until the XIM server is announced on the display and Mozc is
        the engine."""
        from Xlib import display as xdisplay
        deadline = time.monotonic() + START_TIMEOUT
        engine = ""
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                break
            d = xdisplay.Display(self.display)
            try:
                servers = d.screen().root.get_full_property(d.intern_atom("XIM_SERVERS"), 0)
                names = [d.get_atom_name(a) for a in (servers.value if servers else [])]
            finally:
                d.close()
            if "@server=ibus" in names:
                self._ibus("engine", ENGINE)
                engine = self._ibus("engine").stdout.strip()
                if engine == ENGINE:
                    return
            time.sleep(0.1)
        raise SetupError("ibus did not start with %s as its engine (engine %r; %s)"
                         % (ENGINE, engine, self.log_text()))

    def log_text(self):
        try:
            with open(self.log_path, errors="replace") as log:
                return log.read().strip()[-2000:] or "no output"
        except (OSError, TypeError):
            return "no log"

    def environment(self):
        """What a session with the input method sets for the programs it
        starts."""
        return {"XMODIFIERS": "@im=ibus", "GTK_IM_MODULE": "xim", "QT_IM_MODULE": "xim",
                "LANG": "C.UTF-8"}

    def close(self):
        unprivileged.end_group(self.proc)
        self.proc = None
        if self.home is not None:
            unprivileged.end_strays(self.home)
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None


# fcitx5's settings: one group with the keyboard and Mozc, Mozc its input
# method, switched on (hiragana) in every field from the start.
FCITX5_PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
"""
FCITX5_CONFIG = """[Behavior]
ActiveByDefault=True
"""
# Only what a Wayland session needs of it: its Wayland connection, the
# compositor's input method protocol, the keyboard and Mozc (and the bus
# they live on); no panel, no X, no other front ends.
FCITX5_ADDONS = ("dbus", "wayland", "waylandim", "keyboard", "mozc")


class Fcitx5:
    """fcitx5 with Mozc as the compositor's input method on Wayland
    (input-method-v2, which sway speaks): sway hands it the keys of a
    field that asks for one (text-input-v3, as GTK's own "wayland" input
    method module does). It runs as nobody, as ibus does on X, with a
    home and a session bus of its own, connected to the compositor's
    socket `display`."""

    def __init__(self, display):
        self.display = display
        self.home = None
        self.proc = None
        self.log_path = None

    def start(self):
        missing = unprivileged.tools_missing("fcitx5", "dbus-run-session")
        if not os.path.exists("/usr/lib/x86_64-linux-gnu/fcitx5/fcitx5-mozc.so") and \
                not any(os.path.exists(os.path.join(d, "fcitx5", "fcitx5-mozc.so"))
                        for d in ("/usr/lib", "/usr/lib64")):
            missing.append("fcitx5-mozc")
        if missing:
            raise SetupError("not installed: %s" % ", ".join(missing))
        self.home = unprivileged.private_home("shingo-fcitx5-")
        config = os.path.join(self.home, ".config", "fcitx5")
        os.makedirs(config)
        for name, text in (("profile", FCITX5_PROFILE), ("config", FCITX5_CONFIG)):
            with open(os.path.join(config, name), "w") as out:
                out.write(text)
        unprivileged.chown_tree(self.home)
        self.log_path = os.path.join(self.home, "fcitx5.log")
        addons = sorted(name[:-5] for name in os.listdir("/usr/share/fcitx5/addon")
                        if name.endswith(".conf") and name[:-5] not in FCITX5_ADDONS)
        with open(self.log_path, "wb") as log:
            self.proc = unprivileged.popen(
                ["dbus-run-session", "--", "fcitx5", "--verbose=waylandim=5",
                 "--disable=" + ",".join(addons)],
                self.home, {"WAYLAND_DISPLAY": self.display, "GSETTINGS_BACKEND": "memory"},
                log=log)
        try:
            self._wait_ready()
        except BaseException:
            self.close()
            raise
        return self

    def _wait_ready(self):
        """Until fcitx5 has taken the compositor's input method protocol
        (its Wayland module says "INIT IM V2" then) and loaded Mozc."""
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and self.proc.poll() is None:
            with open(self.log_path, errors="replace") as log:
                text = log.read()
            if "INIT IM V2" in text and "Loaded addon mozc" in text:
                return
            time.sleep(0.1)
        raise SetupError("fcitx5 did not take the compositor's input method protocol with "
                         "Mozc (%s)" % self.log_text())

    log_text = InputMethod.log_text

    def environment(self):
        """What a Wayland session with it sets for the programs it starts:
        GTK's own Wayland module, which asks the compositor."""
        return {"GTK_IM_MODULE": "wayland", "LANG": "C.UTF-8"}

    close = InputMethod.close
