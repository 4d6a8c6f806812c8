#!/usr/bin/env bash
# Installs the Debian packages that `make bench` needs, and nothing that is
# already there: the build (tools/install-deps.sh's build group), a private
# desktop to run the benchmarks on, and these. Safe to run again and again.
set -euo pipefail

packages=(
  build desktop
  # syscall counts of the idle program
  strace
  # the bare Xlib floor and the start-up probe
  libx11-dev
  # (the Wayland floor and its compositor come with the groups above:
  # wayland-protocols and libwayland-dev with build, sway, grim and wtype
  # with desktop)
  # the benchmark driver: XTest input and window properties from Python
  python3 python3-xlib
)

exec "$(dirname "$0")/install-deps.sh" "${packages[@]}"
