"""Runs a part of a test desktop as the user `nobody`, in a session and a
home of its own.

Some of what a person's desktop runs refuses root, as the tests are run:
sway will not start as root, and Mozc's server and engine will not
convert for root (they stay in direct input). Those parts run here as
nobody (uid and gid 65534), with a home folder and an XDG_RUNTIME_DIR
that nobody owns, in a session and process group of their own, so that
ending the group ends every process they started (an aborted start can
leave children that ignore SIGTERM). The programs under test still run
as root and reach them through the display or the socket they offer.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

NOBODY = 65534


def private_home(prefix):
    """A new folder in the temporary folder (beside, not inside, the test
    desktop's own, which only root may enter), owned by nobody, with
    .config, .cache and a runtime folder (mode 0700) inside; returns its
    path. The caller removes it (shutil.rmtree) when done."""
    home = tempfile.mkdtemp(prefix=prefix)
    for sub in ("", ".config", ".cache", "runtime"):
        path = os.path.join(home, sub)
        os.makedirs(path, exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    chown_tree(home)
    return home


def chown_tree(path):
    os.chown(path, NOBODY, NOBODY)
    for top, dirs, files in os.walk(path):
        for name in dirs + files:
            os.chown(os.path.join(top, name), NOBODY, NOBODY)


def environment(home, extra=None):
    """A clean environment for nobody's processes: nothing of the test
    run's own (its bus, its DISPLAY) unless `extra` names it."""
    env = {
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "HOME": home,
        "USER": "nobody",
        "LOGNAME": "nobody",
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "LANG": "C.UTF-8",
    }
    env.update(extra or {})
    return env


def popen(argv, home, extra_env=None, log=None):
    """Starts argv as nobody in a new session (its own process group)."""
    return subprocess.Popen(
        ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "--"] + argv,
        env=environment(home, extra_env), cwd=home, stdin=subprocess.DEVNULL,
        stdout=log or subprocess.DEVNULL, stderr=subprocess.STDOUT if log else subprocess.DEVNULL,
        start_new_session=True)


def run(argv, home, extra_env=None, timeout=20):
    """Runs argv as nobody to its end; returns the CompletedProcess."""
    return subprocess.run(
        ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "--"] + argv,
        env=environment(home, extra_env), cwd=home, stdin=subprocess.DEVNULL,
        capture_output=True, text=True, timeout=timeout)


def end_group(proc, timeout=5):
    """Ends proc's whole process group: SIGTERM, then SIGKILL for what is
    left after `timeout` seconds."""
    if proc is None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and _group_alive(proc.pid):
        proc.poll()
        time.sleep(0.05)
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        pass


def end_strays(home):
    """Kills what nobody still runs from `home` after its group has gone:
    Mozc's server detaches into a process group of its own and stays for
    a minute or so once its engine has ended."""
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            if os.stat("/proc/" + name).st_uid != NOBODY:
                continue
            with open("/proc/%s/environ" % name, "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if ("HOME=" + home).encode() in environ:
            try:
                os.kill(int(name), signal.SIGKILL)
            except ProcessLookupError:
                pass


def _group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def tools_missing(*tools):
    return [tool for tool in ("setpriv",) + tools if shutil.which(tool) is None]
