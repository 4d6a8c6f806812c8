"""Starts an installed program and checks that it loads one of its modules
from the place given, then ends it with SIGTERM and expects status 0:
the accessibility module with accessibility asked for
(GNOME_ACCESSIBILITY=1), or with --wayland the Wayland backend, which it
loads when WAYLAND_DISPLAY names a compositor.

    check_module.py [--wayland] PROGRAM MODULE

Needs $DISPLAY, or with --wayland $WAYLAND_DISPLAY. Prints one line per
check; exits 0 when all passed."""

import os
import signal
import subprocess
import sys
import time


def mapped_files(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split()[-1] for line in maps if "/" in line}


def main(program, module, wayland=False):
    if wayland:
        env = dict(os.environ, NO_AT_BRIDGE="1")
        env.pop("DISPLAY", None)
    else:
        env = dict(os.environ, GNOME_ACCESSIBILITY="1")
        env.pop("NO_AT_BRIDGE", None)
    proc = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd="/")
    deadline = time.monotonic() + 20
    found = False
    try:
        while time.monotonic() < deadline and proc.poll() is None:
            if module in mapped_files(proc.pid):
                found = True
                break
            time.sleep(0.05)
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
        try:
            status = proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            status = proc.wait()
    output = proc.stdout.read().decode("utf-8", "replace")
    print("%s: %s loaded" % (program, module) if found else
          "%s: %s NOT loaded" % (program, module))
    print("%s: status %s, output %r" % (program, status, output))
    return 0 if found and status == 0 and output == "" else 1


if __name__ == "__main__":
    args = sys.argv[1:]
    wayland = args[:1] == ["--wayland"]
    if wayland:
        args = args[1:]
    sys.exit(main(args[0], args[1], wayland))
