#!/usr/bin/env bash
# Installs the Debian packages that `make bench` needs on top of what
# tools/install-deps.sh installs, and nothing that is already there. Safe to
# run again and again.
set -euo pipefail

packages=(
  # one step's instructions (callgrind and its client requests)
  valgrind
  # syscall counts of the idle program
  strace
  # the bare Xlib floor and the start-up probe
  libx11-dev
  # the benchmark driver: XTest input and window properties from Python
  python3 python3-xlib
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
