#!/usr/bin/env bash
# The X11 desktop suite, as the Makefile has always called it:
#   tests/desktop/run.sh [PROGRAM] [TEST-NAME-PATTERN...]
#   tests/desktop/run.sh --screenshot [OUT.png] [PROGRAM]
# run.py does the work (and runs the Windows program too); see there.
here=$(cd "$(dirname "$0")" && pwd)
args=(--platform x11)
if [ "${1:-}" = "--screenshot" ]; then
  shift
  out=$here/../../docs/screenshot.png
  case "${1:-}" in *.png) out=$1; shift ;; esac
  args+=(--screenshot "$out")
fi
if [ $# -gt 0 ] && [ -f "$1" ]; then args+=(--program "$1"); shift; fi
exec /usr/bin/python3 "$here/run.py" "${args[@]}" "$@"
