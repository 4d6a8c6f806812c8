"""Checks the Windows programs without running them, with a real PE reader.

    check_pe.py [--i386 EXE]... [--amd64 EXE]...

Each program is read with pefile (Debian's python3-pefile) and checked for
what a person downloading it relies on: the right kind of file for its
platform (PE32 for 32-bit x86, PE32+ for x86-64), the GUI subsystem (no
console window opens), imports from Windows' own DLLs only (it runs alone,
with no runtime DLL beside it), no exports, the icon "MAINICON" as one
32 x 32 image in 16 colours, an embedded manifest that declares DPI
awareness, and no mark of the test build (the text every build with the
test-only switches carries; a program given with --test-build must carry
it, which shows that the check would see it). The 32-bit program cannot
run on this machine, so this is all that is checked of it here.

Prints one line per check and "N passed, N failed" last; exits non-zero if
any check failed.
"""

import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

MACHINES = {
    "i386": (pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"], 0x10B, "PE32"),
    "amd64": (pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"], 0x20B, "PE32+"),
}
GUI = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]

# DLLs that every Windows installation has. A program that imports anything
# else (libstdc++-6.dll, libgcc_s_*.dll, libwinpthread-1.dll, ...) would not
# start on a machine without that DLL beside it.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
    "comctl32.dll", "comdlg32.dll", "ole32.dll", "oleaut32.dll", "msvcrt.dll",
    "ucrtbase.dll", "ntdll.dll", "winmm.dll", "imm32.dll", "uxtheme.dll", "dwmapi.dll",
    "shcore.dll", "version.dll", "ws2_32.dll", "bcrypt.dll", "shlwapi.dll", "oleacc.dll",
}
SYSTEM_PREFIXES = ("api-ms-win-",)

RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]

# The text that every build with the test-only switches carries (defined
# beside those switches in the Windows backend), whatever the switches are.
TEST_BUILD_MARKER = "SHINGO TEST BUILD: test-only switches compiled in"


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, program, what, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok      %s: %s" % (program, what))
        else:
            self.failed += 1
            print("FAILED  %s: %s%s" % (program, what, " (%s)" % detail if detail else ""))


def resources(pe, kind):
    """{name or id: [(language entry, data bytes)]} of one resource type."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for named in entry.directory.entries:
            key = str(named.name) if named.name is not None else named.id
            for lang in named.directory.entries:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                found.setdefault(key, []).append(pe.get_data(rva, size))
    return found


def icon_problems(pe):
    """What is wrong with the icon "MAINICON", as a list of texts."""
    groups = resources(pe, RT_GROUP_ICON)
    if "MAINICON" not in groups:
        return ["no icon group named MAINICON (icon groups: %s)" % sorted(map(str, groups))]
    data = groups["MAINICON"][0]
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if reserved != 0 or kind != 1:
        return ["MAINICON is not an icon group"]
    if count != 1:
        return ["MAINICON holds %d images, not one" % count]
    width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH",
                                                                                data, 6)
    problems = []
    width, height = width or 256, height or 256
    if (width, height) != (32, 32):
        problems.append("its image is %dx%d, not 32x32" % (width, height))
    if colours != 16 or bits not in (0, 4):
        problems.append("its directory says %d colours at %d bits, not 16 colours at 4 bits"
                        % (colours, bits))
    images = resources(pe, RT_ICON)
    if icon_id not in images:
        return problems + ["its image (icon resource %d) is missing" % icon_id]
    image = images[icon_id][0]
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        return problems + ["its image is a PNG, which cannot hold 16 colours"]
    header_size, bmp_width, bmp_height, bmp_planes, bmp_bits = struct.unpack_from("<IiiHH",
                                                                                  image)
    if header_size != 40:
        return problems + ["its image has no BITMAPINFOHEADER"]
    # An icon's bitmap counts the colour image and the mask: twice as high.
    if (bmp_width, bmp_height, bmp_planes, bmp_bits) != (32, 64, 1, 4):
        problems.append("its bitmap is %dx%d in %d plane(s) at %d bits, not 32x64 (32x32 "
                        "and its mask) at 4 bits" % (bmp_width, bmp_height, bmp_planes,
                                                     bmp_bits))
    palette_end = 40 + 16 * 4
    pixels = 32 * 32 // 2 + 32 * 4  # 4-bit rows of 16 bytes, 1-bit mask rows of 4 bytes
    if len(image) < palette_end + pixels:
        problems.append("its image is %d bytes, too short for 32x32 in 16 colours" % len(image))
    return problems


def manifest_problems(pe):
    manifests = resources(pe, RT_MANIFEST)
    if 1 not in manifests:
        return ["no application manifest (RT_MANIFEST 1); manifests: %s" % sorted(manifests)]
    text = manifests[1][0]
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        return ["the manifest is not XML: %s" % error]
    declared = {}
    for element in root.iter():
        name = element.tag.rsplit("}", 1)[-1]
        if name in ("dpiAware", "dpiAwareness"):
            declared[name] = (element.text or "").strip().lower()
    aware = declared.get("dpiAware", "") in ("true", "true/pm", "per monitor") or any(
        word in declared.get("dpiAwareness", "")
        for word in ("system", "permonitor", "permonitorv2"))
    if not aware:
        return ["the manifest declares no DPI awareness (%s)" % (declared or "no dpiAware")]
    return []


def check_program(checks, path, machine_name, shipped):
    try:
        pe = pefile.PE(path)
    except (OSError, pefile.PEFormatError) as error:
        checks.check(path, "is a PE file", False, str(error))
        return
    machine, magic, kind = MACHINES[machine_name]
    checks.check(path, "is %s for %s" % (kind, machine_name),
                 pe.FILE_HEADER.Machine == machine and pe.OPTIONAL_HEADER.Magic == magic,
                 "machine 0x%x, optional header 0x%x"
                 % (pe.FILE_HEADER.Machine, pe.OPTIONAL_HEADER.Magic))
    checks.check(path, "runs in the GUI subsystem (no console window)",
                 pe.OPTIONAL_HEADER.Subsystem == GUI,
                 "subsystem %d" % pe.OPTIONAL_HEADER.Subsystem)

    imported = set()
    for table in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        for entry in getattr(pe, table, []):
            imported.add(entry.dll.decode("ascii", "replace").lower())
    foreign = sorted(d for d in imported
                     if d not in SYSTEM_DLLS and not d.startswith(SYSTEM_PREFIXES))
    checks.check(path, "imports only Windows' own DLLs (%s)" % ", ".join(sorted(imported)),
                 imported and not foreign, "also needs %s" % ", ".join(foreign))
    exports = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    names = [s.name for s in exports.symbols] if exports is not None else []
    checks.check(path, "exports no functions", not names, "exports %s" % names[:5])

    problems = icon_problems(pe)
    checks.check(path, "has the icon MAINICON: one image, 32x32 in 16 colours", not problems,
                 "; ".join(problems))
    problems = manifest_problems(pe)
    checks.check(path, "embeds a manifest that declares DPI awareness", not problems,
                 "; ".join(problems))
    image = pe.__data__[:]
    marked = TEST_BUILD_MARKER.encode("ascii") in image
    if shipped:
        checks.check(path, "is not a test build (no test-only switches)", not marked,
                     "carries the test build's marker %r" % TEST_BUILD_MARKER)
    else:
        # The other half of the check above: a test build is seen as one.
        checks.check(path, "carries the test build's marker", marked,
                     "no %r: the check of the shipped programs would not see a test "
                     "build either" % TEST_BUILD_MARKER)
    pe.close()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--i386", action="append", default=[], metavar="EXE")
    parser.add_argument("--amd64", action="append", default=[], metavar="EXE")
    parser.add_argument("--test-build", action="store_true",
                        help="the programs are from a test build (they must carry its mark)")
    args = parser.parse_args(argv)
    checks = Checks()
    for machine in ("i386", "amd64"):
        for path in getattr(args, machine):
            check_program(checks, path, machine, shipped=not args.test_build)
    if checks.passed + checks.failed == 0:
        parser.error("no program given")
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
