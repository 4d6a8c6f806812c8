"""A throw-away Wine prefix for running the Windows build under test.

    wineprefix.py [--dpi N] [--display :N] [--timeout S] -- COMMAND [ARG...]

runs COMMAND with WINEPREFIX and the rest of Wine's environment pointing at a
fresh prefix in a temporary folder, then ends every Wine process of that
prefix and removes the folder; it exits with COMMAND's status. Python code
uses the class WinePrefix, a context manager, the same way.

Why each setting is there:
  - a new prefix per suite, never ~/.wine, so that no run sees another's
    registry or leaves anything behind, and HOME and the XDG folders point
    into the temporary folder too, since Wine's start-up writes menus and
    file associations there;
  - one persistent wineserver for the whole suite (`wineserver -p`), started
    by us in the foreground so that we own its process; without it every
    program would pay for a server start and the services behind it;
  - the server and Wine's services (started by `wineboot -i`) get no standard
    input or output of ours: they outlive the command that started them, and
    a test driver such as ctest waits for every pipe it handed out to close;
  - a program without windows (cmd.exe reading a pipe of ours) keeps the
    prefix's desktop in use from its start to its end, so that the desktop
    is never closed between two programs (keep_desktop says why);
  - WineDbg's crash dialog is switched off, or a crashing test would leave a
    dialog and a process that never ends;
  - Tahoma (the message box's font) and its relatives are linked to
    IPAPGothic, so Japanese in a message box is drawn instead of boxes;
  - the logical resolution (LogPixels) is set per prefix and can be changed
    between programs (each new process reads it);
  - WINEDEBUG=-all,err+virtual keeps Wine's diagnostics out of test output
    but for the one that says a process could not start (LOST_START), and Mono,
    Gecko and the menu builder are switched off: nothing here needs them and
    the first two would try to download themselves.
"""

import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"

# How long the prefix's first start may take on a loaded two-core machine
# (about 6 s when idle).
BOOT_TIMEOUT = 180
STOP_TIMEOUT = 30

# The faces that Wine's dialogs and message boxes ask for, each given the
# Japanese Gothic as a fallback for the characters it lacks.
LINKED_FACES = ["Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif",
                "MS Sans Serif", "Segoe UI"]
FALLBACK = "ipagp.ttf,IPAPGothic"

REGISTRY = """Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Managed"="Y"
"Decorated"="Y"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]
{links}

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:{dpi:08x}
"""


def multi_sz(strings):
    """A REG_MULTI_SZ value in .reg syntax (UTF-16LE, double NUL at the end)."""
    data = ("\0".join(strings) + "\0\0").encode("utf-16-le")
    return "hex(7):" + ",".join("%02x" % b for b in data)


class WineError(RuntimeError):
    pass


# Now and then a Wine process dies before any of its Windows code has run:
# Wine's loader finds the fixed address of the shared user data (0x7ffe0000)
# already taken by something of the new Unix process, prints
#     err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018
# (STATUS_CONFLICTING_ADDRESSES) and exits with status 1. Seen once in about
# 480 `reg add` runs (a loop of the scaling case's steps, pinned to two busy
# cores), and as the CI's `reg add ... LogPixels ended with status 1` in the
# same case, twice. It is Wine's: upstream's wine-preloader reserves those
# addresses before the dynamic loader maps anything, and Debian's wine64
# package ships no preloader. A command that died so never ran, so it is
# run again; anything else a command says stays a failure.
LOST_START = "failed to map the shared user data"
START_ATTEMPTS = 3


def _said(log, limit=4000):
    """What a command wrote to `log`, for an error message: its last
    `limit` characters, or that it wrote nothing."""
    log.seek(0)
    text = log.read().decode("utf-8", "replace").strip()
    if not text:
        return "; it printed nothing"
    if len(text) > limit:
        text = "...\n" + text[-limit:]
    return "; its output:\n" + text


def die_with_parent():
    """For subprocess's preexec_fn: the child is killed when the process
    that started it ends, however it ends (even by SIGKILL, when no
    clean-up code of ours runs). Without the server, every Wine process of
    the prefix ends too, so nothing of a killed run lingers."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


OWNER = "owner.pid"


def make_owned_folder(prefix):
    """A new temporary folder that names the process it belongs to, so that
    a later run can remove it if that process was killed before it could."""
    root = tempfile.mkdtemp(prefix=prefix)
    with open(os.path.join(root, OWNER), "w") as out:
        out.write("%d\n" % os.getpid())
    return root


def remove_stale_folders(prefix, min_age=60):
    """Removes the temporary folders of earlier runs whose process is gone
    (killed, so that its own clean-up never ran)."""
    base = tempfile.gettempdir()
    for name in os.listdir(base):
        path = os.path.join(base, name)
        if not name.startswith(prefix) or not os.path.isdir(path):
            continue
        try:
            if time.time() - os.stat(path).st_mtime < min_age:
                continue
            with open(os.path.join(path, OWNER)) as f:
                pid = int(f.read().strip())
        except (OSError, ValueError):
            continue
        if not os.path.exists("/proc/%d" % pid):
            shutil.rmtree(path, ignore_errors=True)


class WinePrefix:
    """A fresh Wine prefix with its own wineserver; see the module's text.

    Use it as a context manager: the prefix exists inside the `with` block
    and is gone, with every process that ran in it, after it."""

    def __init__(self, dpi=96, display=None):
        self.dpi = dpi
        self.display = display
        self.root = None
        self.path = None
        self.server = None
        self.holder = None

    # -- environment

    def env(self, extra=None):
        env = dict(os.environ)
        home = os.path.join(self.root, "home")
        env.update({
            "WINEPREFIX": self.path,
            "WINEARCH": "win64",
            # SHINGO_WINEDEBUG brings Wine's diagnostics back when a run is
            # looked into. Memory errors are always let through: they are
            # how a process that could not even start says why (LOST_START).
            "WINEDEBUG": os.environ.get("SHINGO_WINEDEBUG", "-all,err+virtual"),
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            "WINELOADER": WINE,
            "WINESERVER": WINESERVER,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            # Debian's wineserver keeps its socket in a folder of its own
            # under TMPDIR, and leaves that folder behind.
            "TMPDIR": os.path.join(self.root, "tmp"),
        })
        if self.display is not None:
            env["DISPLAY"] = self.display
        else:
            env.pop("DISPLAY", None)
        if extra:
            env.update(extra)
        return env

    # -- life

    def __enter__(self):
        self.create()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def create(self):
        remove_stale_folders("shingo-wine-")
        self.root = make_owned_folder("shingo-wine-")
        self.path = os.path.join(self.root, "prefix")
        os.makedirs(os.path.join(self.root, "home"))
        os.mkdir(os.path.join(self.root, "tmp"), 0o700)
        os.mkdir(self.path, 0o700)
        try:
            # The server first, in the foreground as our own child, so that
            # close() can always find and end it.
            self.server = subprocess.Popen(
                [WINESERVER, "--foreground", "--persistent"], env=self.env(),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True,
                preexec_fn=die_with_parent)
            self._wait_for_server()
            self.run_quiet(["wineboot", "--init"], BOOT_TIMEOUT)
            self.import_registry(REGISTRY.format(
                links="\n".join('"%s"=%s' % (face, multi_sz([FALLBACK]))
                                for face in LINKED_FACES),
                dpi=self.dpi))
            self.keep_desktop()
        except BaseException:
            self.close()
            raise

    def _wait_for_server(self):
        # A program started before the server listens would start a second
        # server of its own; the socket's place is fixed by the prefix's
        # device and inode numbers.
        st = os.stat(self.path)
        name = "server-%x-%x" % (st.st_dev, st.st_ino)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.server.poll() is not None:
                raise WineError("wineserver ended at once (status %s)" % self.server.returncode)
            for folder in os.listdir(os.path.join(self.root, "tmp")):
                if os.path.exists(os.path.join(self.root, "tmp", folder, name, "socket")):
                    return
            time.sleep(0.02)
        raise WineError("wineserver did not open its socket (%s)" % name)

    def close(self):
        """Ends every process of the prefix and the server, then removes the
        folder. Safe to call more than once."""
        if self.server is not None:
            if self.server.poll() is None:
                subprocess.run([WINESERVER, "-k"], env=self.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=STOP_TIMEOUT, check=False)
                try:
                    self.server.wait(STOP_TIMEOUT)
                except subprocess.TimeoutExpired:
                    self.server.kill()
                    self.server.wait(STOP_TIMEOUT)
            self.server = None
        if self.holder is not None:
            # Ended with the server; only our end of its pipe is left.
            self.holder.stdin.close()
            try:
                self.holder.wait(STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.holder.kill()
                self.holder.wait(STOP_TIMEOUT)
            self.holder = None
        if self.root is not None:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    def keep_desktop(self):
        """Keeps a user on the prefix's desktop for as long as the prefix
        lives. The Wine server closes a desktop one second after its last
        user has left: it takes the desktop's name away and tells its owner
        (explorer) to quit. A program that starts while that happens can
        find no desktop to create its windows on, and ends at once: the
        unit tests saw "cannot create the timer window" once in a few
        hundred short-lived test programs, and the desktop suite pinned to
        two busy cores saw shingo.exe end with status 1 and no output (the
        same error, whose message box had no desktop either) in one run of
        a few. A busy machine makes the owner slow to quit and the gap wide.

        The user is cmd.exe reading a pipe that stays open until close():
        a console program joins the desktop like any other but shows no
        window, so neither a window manager nor a screenshot ever sees it.
        close() ends it with the rest."""
        self.holder = self.popen(["cmd"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + BOOT_TIMEOUT
        while not self.processes("cmd.exe"):
            if self.holder.poll() is not None:
                raise WineError("cmd.exe, which keeps the desktop, ended at once (status %s)"
                                % self.holder.returncode)
            if time.monotonic() > deadline:
                raise WineError("cmd.exe, which keeps the desktop, did not start in the prefix")
            time.sleep(0.05)

    # -- running things in it

    def popen(self, args, extra_env=None, **kwargs):
        """Starts a Windows program (a path or a name Wine knows, with its
        arguments) in the prefix; its standard input is closed."""
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        return subprocess.Popen([WINE] + list(args), env=self.env(extra_env), **kwargs)

    def run_quiet(self, args, timeout, extra_env=None):
        """Runs a Wine command to its end, its output kept aside; a failure
        or a time-out raises WineError with the command's status and all it
        printed. The output goes to a file, not a pipe: Wine's services,
        which a command may start, outlive it with its descriptors, and a
        pipe they hold would never reach its end. A start that Wine lost
        before the command ran (LOST_START) is tried again."""
        for attempt in range(1, START_ATTEMPTS + 1):
            with tempfile.TemporaryFile(dir=self.root) as log:
                proc = self.popen(args, extra_env, stdout=log, stderr=subprocess.STDOUT,
                                  start_new_session=True)
                try:
                    status = proc.wait(timeout)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
                    raise WineError("%s took longer than %d s%s"
                                    % (" ".join(args), timeout, _said(log))) from None
                if status == 0:
                    return
                said = _said(log)
                if status == 1 and LOST_START in said and attempt < START_ATTEMPTS:
                    print("wineprefix: Wine lost the start of %s (%s); starting it again"
                          % (args[0], LOST_START), file=sys.stderr)
                    continue
                raise WineError("%s ended with status %d%s" % (" ".join(args), status, said))

    def import_registry(self, text):
        path = os.path.join(self.root, "settings.reg")
        with open(path, "w", encoding="utf-16") as out:  # regedit reads UTF-16 with a BOM
            out.write(text.replace("\n", "\r\n"))
        self.run_quiet(["regedit", "/S", self.windows_path(path)], 60)

    def set_dpi(self, dpi):
        """The logical resolution for programs started from now on."""
        self.run_quiet(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", str(dpi), "/f"], 60)
        self.dpi = dpi

    def set_value(self, key, name, kind, data):
        self.run_quiet(["reg", "add", key, "/v", name, "/t", kind, "/d", str(data), "/f"], 60)

    @staticmethod
    def windows_path(path):
        """A Unix path as Wine's Z: drive shows it."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def processes(self, program=None):
        """Linux pids of the Windows processes running in this prefix, or
        of those running `program` (a file name such as "shingo.exe")."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or (self.server and int(entry) == self.server.pid):
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    environ = f.read().split(b"\0")
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    first = f.read().split(b"\0")[0].decode("utf-8", "replace")
            except OSError:
                continue
            if ("WINEPREFIX=" + self.path).encode() not in environ:
                continue
            # Wine shows a program's Windows path as its first argument.
            name = first.replace("\\", "/").rsplit("/", 1)[-1]
            if program is None or name.lower() == program.lower():
                found.append(int(entry))
        return found

    def set_colour(self, name, rgb):
        """One colour of the user's scheme ("ButtonFace", "WindowText", ...)
        for programs started from now on. Wine keeps the colours that its
        theme applied at start-up in a key of its own that wins over the
        user's, so both are set."""
        value = "%d %d %d" % rgb
        for key in (r"HKCU\Control Panel\Colors",
                    r"HKCU\Software\Wine\Temporary System Parameters\Control Panel\Colors"):
            self.set_value(key, name, "REG_SZ", value)


def main(argv):
    parser = argparse.ArgumentParser(
        description="Runs a command with a fresh, temporary Wine prefix.")
    parser.add_argument("--dpi", type=int, default=96, help="the logical resolution (LogPixels)")
    parser.add_argument("--display", help="the X display for Wine's windows (none by default)")
    parser.add_argument("--timeout", type=float, default=None,
                        help="seconds after which the command is ended (status 124)")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")

    # A stop request still removes the prefix and its processes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    with WinePrefix(dpi=args.dpi, display=args.display) as prefix:
        proc = subprocess.Popen(command, env=prefix.env())
        try:
            return proc.wait(args.timeout)
        except subprocess.TimeoutExpired:
            print("wineprefix: %s took longer than %.0f s; ended" % (command[0], args.timeout),
                  file=sys.stderr)
            proc.kill()
            proc.wait()
            return 124
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
