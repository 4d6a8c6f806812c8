#!/usr/bin/env python3
"""The Windows installer, run under Wine the way a user or an admin would.

Usage: test_windows_installer.py [BUILD]

BUILD (default build-win64) holds shingo.exe and what
tools/build-windows-installer.sh made of it: shingo-<version>-win64-setup.exe
and shingo-<version>-win64-portable.zip. The .zip must hold the program as
shingo.exe and, beside it, the licence texts (LICENSE.txt,
THIRD-PARTY-NOTICES.txt). Then, in a fresh
Wine prefix of its own (tests/windows/wineprefix.py) on a private Xvfb with
openbox (tests/desktop/private_desktop.py, the desktop suite's):
  1. INSTALLER /S installs silently and ends with status 0;
  2. shingo.exe lies under Program Files, byte for byte the built one, and
     the licence texts beside it;
  3. the Start-menu shortcut "shingo" points at it and takes its icon;
  4. the Uninstall key holds the display name, version, publisher, icon,
     size and the uninstaller's command lines;
  5. the shortcut starts the program, whose window closes on the window
     manager's close request with exit status 0;
  6. the uninstaller's silent command line removes every file, the shortcut
     and the key.
Prints one line per check and "N passed, N failed" last; the prefix, Wine's
processes, openbox and Xvfb are gone when it ends.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "windows"))
sys.path.insert(0, os.path.join(HERE, "..", "desktop"))
from private_desktop import PrivateDesktop  # noqa: E402  (Xvfb, openbox, Wine prefix)

TITLE = "shingo"
PUBLISHER = "The shingo developers"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\shingo"
STEP_TIMEOUT = 120
# What goes beside shingo.exe, from the source tree: the program's licence
# and the notices of the run-time libraries linked into it.
LICENCE_TEXTS = {"LICENSE.txt": "LICENSE",
                 "THIRD-PARTY-NOTICES.txt": os.path.join("dist", "windows", "THIRD-PARTY-NOTICES.txt")}


def wait_for(probe, timeout):
    deadline = time.monotonic() + timeout
    while True:
        answer = probe()
        if answer or time.monotonic() >= deadline:
            return answer
        time.sleep(0.05)


# ---- the Shell Link (.lnk) format, as far as a shortcut's target and icon


def read_shortcut(path):
    """(target path, icon location, icon index) of a .lnk file."""
    with open(path, "rb") as f:
        data = f.read()
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C:
        raise ValueError("not a shell link")
    flags, = struct.unpack_from("<I", data, 20)
    icon_index, = struct.unpack_from("<i", data, 56)
    pos = header_size
    if flags & 0x1:  # HasLinkTargetIDList
        size, = struct.unpack_from("<H", data, pos)
        pos += 2 + size
    target = None
    if flags & 0x2:  # HasLinkInfo
        info_size, info_header, info_flags = struct.unpack_from("<III", data, pos)
        if info_flags & 0x1:  # VolumeIDAndLocalBasePath
            if info_header >= 0x24:
                offset, = struct.unpack_from("<I", data, pos + 28)
                end = data.index(b"\0\0", pos + offset)
                end += (end - (pos + offset)) % 2
                target = data[pos + offset:end].decode("utf-16-le")
            else:
                offset, = struct.unpack_from("<I", data, pos + 16)
                target = data[pos + offset:data.index(b"\0", pos + offset)].decode("latin-1")
        pos += info_size
    strings = {}
    unicode = bool(flags & 0x80)
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "args"),
                      (0x40, "icon")):
        if flags & bit:
            count, = struct.unpack_from("<H", data, pos)
            pos += 2
            width = 2 if unicode else 1
            raw = data[pos:pos + count * width]
            # Some writers count the terminating NUL too.
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            pos += count * width
    return target, strings.get("icon"), icon_index


# ---- the registry, through Wine's own reg.exe


def query_key(prefix, key):
    """{value name: (type, data)} of a key, or None if it does not exist."""
    proc = prefix.popen(["reg", "query", key], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out, _ = proc.communicate(timeout=STEP_TIMEOUT)
    if proc.returncode != 0:
        return None
    values = {}
    for line in out.decode("utf-8", "replace").splitlines():
        match = re.match(r"^\s+(\S.*?)\s+(REG_\w+)\s+(.*?)\s*$", line)
        if match:
            values[match.group(1)] = (match.group(2), match.group(3))
    return values


def licence_text_problems(read):
    """What is wrong with the licence texts that read(name) gives, if
    anything: each must be its source file with Windows line ends."""
    problems = []
    for name, source in LICENCE_TEXTS.items():
        with open(os.path.join(TOP, source), "rb") as f:
            wanted = f.read().replace(b"\n", b"\r\n")
        got = read(name)
        if got != wanted:
            problems.append(f"{name}: " + ("missing" if got is None else "differs from " + source))
    return problems


def read_or_none(path):
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def project_version(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:STATIC="):
                return line.split("=", 1)[1].strip()
    raise RuntimeError(f"no project version in {build}/CMakeCache.txt")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-win64")
    version = project_version(build)
    program = os.path.join(build, "shingo.exe")
    installer = os.path.join(build, f"shingo-{version}-win64-setup.exe")
    portable = os.path.join(build, f"shingo-{version}-win64-portable.zip")
    results = []

    def check(name, ok, detail=""):
        results.append(bool(ok))
        print(f"{'ok  ' if ok else 'FAIL'} {name}{'' if ok else ': ' + str(detail)}", flush=True)
        return ok

    with open(program, "rb") as f:
        expected = f.read()
    with zipfile.ZipFile(portable) as z:
        names = z.namelist()
        check("the portable .zip holds shingo.exe and the licence texts, nothing else",
              sorted(names) == sorted(["shingo.exe", *LICENCE_TEXTS])
              and z.read("shingo.exe") == expected, names)
        problems = licence_text_problems(lambda name: z.read(name) if name in names else None)
        check("the .zip's licence texts are the project's", not problems, problems)

    work = tempfile.mkdtemp(prefix="shingo-nsis-")
    desktop = PrivateDesktop(wine=True)
    prefix = None
    try:
        desktop.open()
        prefix = desktop.prefix
        drive_c = os.path.join(prefix.path, "drive_c")
        install_dir = os.path.join(drive_c, "Program Files", TITLE)
        installed = os.path.join(install_dir, "shingo.exe")
        shortcut = os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                                "Programs", TITLE + ".lnk")

        # 1. silent install
        proc = prefix.popen([installer, "/S"])
        status = proc.wait(STEP_TIMEOUT)
        check("silent install ends with status 0", status == 0, f"status {status}")

        # 2. the program under Program Files
        same = os.path.isfile(installed) and open(installed, "rb").read() == expected
        check("shingo.exe is under Program Files", same, f"{installed} missing or different")
        problems = licence_text_problems(lambda name: read_or_none(os.path.join(install_dir, name)))
        check("the licence texts are beside it", not problems, problems)

        # 3. the Start-menu shortcut
        if check("the Start-menu shortcut exists", os.path.isfile(shortcut), shortcut):
            target, icon, index = read_shortcut(shortcut)
            wanted = r"C:\Program Files\shingo\shingo.exe"
            check("the shortcut starts the installed program",
                  target is not None and target.lower() == wanted.lower(), f"target {target!r}")
            check("the shortcut shows the program's icon",
                  icon is not None and icon.lower() == wanted.lower() and index == 0,
                  f"icon {icon!r}, index {index}")

        # 4. the Uninstall key
        values = query_key(prefix, UNINSTALL_KEY)
        if check("the Uninstall key exists", values is not None, UNINSTALL_KEY):
            files = [os.path.join(install_dir, name) for name in os.listdir(install_dir)]
            size_kib = sum(os.path.getsize(f) for f in files) // 1024
            expectations = {
                "DisplayName": ("REG_SZ", lambda v: v == TITLE),
                "DisplayVersion": ("REG_SZ", lambda v: v == version),
                "Publisher": ("REG_SZ", lambda v: v == PUBLISHER),
                "DisplayIcon": ("REG_SZ", lambda v: v.lower() == r"c:\program files\shingo\shingo.exe,0"),
                "UninstallString": ("REG_SZ", lambda v: v.lower() == r'"c:\program files\shingo\uninstall.exe"'),
                "QuietUninstallString": ("REG_SZ",
                                         lambda v: v.lower() == r'"c:\program files\shingo\uninstall.exe" /s'),
                # In KiB, as Apps & Features reads it: every installed file,
                # give or take the rounding of each.
                "EstimatedSize": ("REG_DWORD", lambda v: abs(int(v, 16) - size_kib) <= len(files)),
            }
            for name, (kind, good) in expectations.items():
                got = values.get(name)
                check(f"Uninstall\\{name}", got is not None and got[0] == kind and good(got[1]), got)

        # 5. start from the shortcut, close, status 0
        from harness import session
        x = session()
        before = {w.id for w in x.client_list()}
        start = prefix.popen(["start", "/wait", r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs"
                              "\\" + TITLE + ".lnk"])

        def new_window():
            for w in x.client_list():
                if w.id not in before and x.viewable(w) and x.title(w) == "Form1":
                    return w
            return None
        window = wait_for(new_window, STEP_TIMEOUT)
        if check("the shortcut opens the window", window is not None, "no window titled Form1"):
            x.request_close(window)
            try:
                status = start.wait(STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                status = None
            check("closing ends the program with status 0", status == 0, f"status {status}")
        if start.poll() is None:
            start.kill()
            start.wait()

        # 6. silent uninstall, with the command line that the key registers
        quiet = (values or {}).get("QuietUninstallString", ("", '"uninstall.exe" /S'))[1]
        match = re.match(r'^"([^"]+)"\s*(.*)$', quiet)
        proc = prefix.popen([match.group(1)] + match.group(2).split())
        status = proc.wait(STEP_TIMEOUT)
        check("silent uninstall ends with status 0", status == 0, f"status {status}")
        # The uninstaller runs from a copy in the temporary folder so that it
        # can delete itself; the command above returns before that copy ends.
        gone = wait_for(lambda: not os.path.exists(install_dir) and not os.path.exists(shortcut),
                        STEP_TIMEOUT)
        left = [p for p in (install_dir, shortcut) if os.path.exists(p)]
        if os.path.isdir(install_dir):
            left += [os.path.join(install_dir, f) for f in os.listdir(install_dir)]
        check("no installed file is left", gone, left)
        check("the Uninstall key is gone", query_key(prefix, UNINSTALL_KEY) is None)
    except Exception as error:  # a broken set-up is a failure, not a crash
        check("the test ran", False, f"{type(error).__name__}: {error}")
    finally:
        desktop.close()
        subprocess.run(["rm", "-rf", work], check=False)
    return results


if __name__ == "__main__":
    outcome = main()
    passed = sum(1 for r in outcome if r)
    print(f"{passed} passed, {len(outcome) - passed} failed")
    sys.exit(0 if outcome and all(outcome) else 1)
