#!/usr/bin/env bash
# Installs the Debian packages that `make bench` needs on top of what
# tools/install-deps.sh installs, and nothing that is already there. Safe to
# run again and again.
set -euo pipefail

packages=(
  # syscall counts of the idle program
  strace
  # the bare Xlib floor and the start-up probe
  libx11-dev
  # the benchmark driver: XTest input and window properties from Python
  python3 python3-xlib
)

exec "$(dirname "$0")/install-deps.sh" "${packages[@]}"
