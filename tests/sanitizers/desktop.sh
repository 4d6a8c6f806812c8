#!/usr/bin/env bash
# The desktop suite's core cases against the program built with
# AddressSanitizer and UndefinedBehaviorSanitizer, so that the code only a
# real display runs (the X11 window and its presentation, the poll() loop,
# GLib's loop inside it, the accessibility module and its D-Bus client) runs under
# the sanitizers too; then, with no PATTERN given, some of them on Wayland
# (headless sway), for the Wayland module's windows, buffers and seat.
#
#   tests/sanitizers/desktop.sh PROGRAM [PATTERN...]
#
# PATTERNs replace the core cases (run.py's substrings of test names).
# Every report a sanitizer makes, in any run of the program (also one the
# suite killed or whose status it did not look at), goes to a file in a
# folder of this run's own; the run fails if any file is there at the end,
# even when every test passed. The leaks that the libraries below us leave
# at exit are suppressed in lsan.supp beside this script, each with its
# reason.
set -u

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
program=${1:?usage: desktop.sh PROGRAM [PATTERN...]}
shift
case "$program" in /*) ;; *) program=$PWD/$program ;; esac
# PROGRAM is the launcher of a sanitized build tree (itself built without
# the sanitizers, as it links the C library alone); the program it starts
# and the accessibility module loaded from beside that must be the
# sanitized ones built with it, never installed ones.
private=$(dirname "$program")/lib/shingo
for built in "$private/shingo" "$private/libshingo-atspi.so" "$private/libshingo-wayland.so"; do
  if ! readelf -d "$built" 2>/dev/null | grep -q 'NEEDED.*libasan'; then
    echo "sanitizers: $built is missing or not sanitized (build $program's tree first)" >&2
    echo "0 passed, 1 failed"
    exit 1
  fi
done

reports=$(mktemp -d "${TMPDIR:-/tmp}/shingo-sanitizers.XXXXXX")
trap 'rm -rf "$reports"' EXIT

# A fault ends the program at once (the build recovers from none), so the
# test that met it fails there too; leaks are looked for at each exit.
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"

# First view, clicks on the lamp buttons, keys, stepping at 1 ms, the
# accessibility tree and the module on demand over AT-SPI, and the roads
# out of the program. Not the error box's cases: they refuse the program's
# timer by leaving it no descriptor at all, and UBSan's check of a virtual
# call's object needs a pipe (IsAccessibleMemoryRange), so under that limit
# it reports a bad vptr on every call it has not checked before.
wayland=
if [ $# -eq 0 ]; then
  set -- FirstView LampButtons Keyboard test_automatic_stepping_at_one_millisecond \
    Accessibility.test_tree Accessibility.test_click Accessibility.test_lamp_events \
    Accessibility.test_setting Accessibility.test_tab Accessibility.test_extents \
    AccessibilityOnDemand Closing
  wayland=(FirstView LampButtons Keyboard Closing)
fi
/usr/bin/python3 "$top/tests/desktop/run.py" --platform x11 --program "$program" "$@"
status=$?
if [ -n "$wayland" ]; then
  /usr/bin/python3 "$top/tests/desktop/run.py" --platform x11 --desktop sway-wayland --program "$program" \
    "${wayland[@]}"
  wayland_status=$?
  [ "$status" -eq 0 ] && status=$wayland_status
fi

found=0
for report in "$reports"/*; do
  [ -e "$report" ] || continue
  found=$((found + 1))
  echo "---- sanitizer report $(basename "$report")" >&2
  cat "$report" >&2
done
if [ "$found" -gt 0 ]; then
  echo "sanitizers: $found report(s) from the program; the run fails" >&2
  exit 1
fi
exit "$status"
