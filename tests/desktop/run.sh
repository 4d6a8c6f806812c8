#!/usr/bin/env bash
# Runs the desktop tests against the real program on a private X server.
#
#   tests/desktop/run.sh [PROGRAM] [TEST-NAME-PATTERN...]
#   tests/desktop/run.sh --screenshot [OUT.png] [PROGRAM]
#
# PROGRAM defaults to $SHINGO_BIN, then build/shingo. Patterns pick tests by
# substring of their names (unittest -k). The first form prints
# "N passed, N failed" last and exits non-zero if any test failed; the second
# saves a picture of the window for the README (docs/screenshot.png).
#
# SHINGO_SKIP_STEPPING=1 skips the tests of stepping and automatic mode, for
# a build that does not have them yet; each says so in the output.
#
# The server is Xvfb at 1280x1024 in 24-bit colour on a display number that
# it picks itself (-displayfd), so several runs can share a machine; openbox
# manages the windows, with a configuration of our own so that the title-bar
# buttons and Alt+F4 behave the same everywhere. Both end with this script.
set -u

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
python=/usr/bin/python3  # Debian's, which has python3-xlib

mode=suite
shot_out="$top/docs/screenshot.png"
if [ "${1:-}" = "--screenshot" ]; then
  mode=screenshot
  shift
  case "${1:-}" in *.png) shot_out=$1; shift ;; esac
fi
bin=${SHINGO_BIN:-$top/build/shingo}
if [ $# -gt 0 ] && [ -f "$1" ]; then bin=$1; shift; fi
case "$bin" in /*) ;; *) bin=$PWD/$bin ;; esac

fail_setup() {
  echo "desktop tests: $*" >&2
  [ "$mode" = suite ] && echo "0 passed, 1 failed"
  exit 1
}

[ -x "$bin" ] || fail_setup "no program at $bin (build it first)"
for tool in Xvfb openbox "$python"; do
  command -v "$tool" >/dev/null || fail_setup "$tool is not installed"
done
"$python" -c 'import Xlib' 2>/dev/null || fail_setup "python3-xlib is not installed"

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Polls a condition every 20 ms for up to $1 seconds.
wait_until() {
  local limit=$(( $1 * 50 )) i=0
  shift
  until "$@"; do
    i=$((i + 1))
    [ $i -ge $limit ] && return 1
    sleep 0.02
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset +extension XTEST \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# Xvfb writes the display number once it accepts connections.
wait_until 15 grep -q '[0-9]' "$work/display" \
  || { cat "$work/xvfb.log" >&2; fail_setup "Xvfb did not start"; }
export DISPLAY=":$(tr -dc '0-9' <"$work/display")"

mkdir -p "$work/xdg"
XDG_CONFIG_HOME="$work/xdg" XDG_CACHE_HOME="$work/xdg" \
  openbox --sm-disable --config-file "$here/openbox-rc.xml" >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_ready() {
  "$python" - <<'PY' 2>/dev/null
from Xlib import display
d = display.Display()
r = d.screen().root
check = r.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), 0)
raise SystemExit(0 if check is not None and len(check.value) else 1)
PY
}
wait_until 15 wm_ready || { cat "$work/openbox.log" >&2; fail_setup "openbox did not start"; }

export SHINGO_BIN=$bin
if [ "$mode" = screenshot ]; then
  "$python" "$here/screenshot.py" "$shot_out"
  exit $?
fi

# The accessibility tests read the program as a screen reader does, over a
# session bus of their own: dbus-run-session starts it and ends it with the
# runner, and on it the accessibility bus launcher and the AT-SPI registry
# start when first asked for, and end with it. The other tests start the
# program with NO_AT_BRIDGE=1 (harness.App), as on a desktop without a screen
# reader. Files the bus services keep go to a private runtime directory. The
# daemons' notes on what they start (on either stream) are no test output.
command -v dbus-run-session >/dev/null || fail_setup "dbus-run-session is not installed (dbus-bin)"
"$python" -c 'import pyatspi' 2>/dev/null || fail_setup "python3-pyatspi is not installed"
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" dbus-run-session -- "$python" "$here/runner.py" "$@" 2>&1 \
  | grep --line-buffered -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon is running'
exit "${PIPESTATUS[0]}"
