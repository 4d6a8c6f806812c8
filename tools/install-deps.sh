#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# and nothing that is already there. Safe to run again and again. Further
# package names given as arguments are installed the same way.
set -euo pipefail

packages=(
  # building (python3 runs the icon generator, standard library only);
  # build-essential, which dpkg-buildpackage insists on for `make deb`
  build-essential cmake g++ make pkg-config python3 libfltk1.3-dev libfontconfig-dev libxft-dev libx11-dev
  # accessibility: ATK objects published on the AT-SPI bus by atk-bridge
  libatk-bridge2.0-dev libatk1.0-dev libatspi2.0-dev libdbus-1-dev libglib2.0-dev
  # the Japanese Gothic the captions are drawn in
  fonts-ipafont-gothic fontconfig
  # the benchmarks, which every build compiles: callgrind's client requests
  valgrind
  # unit tests; the icon test reads the generated PNGs and .ico with Pillow
  libgtest-dev libgmock-dev python3-pil
  # desktop tests: a real X server, a window manager, XTest from Python;
  # x11-utils has the xprop that the packaging test waits for openbox with
  xvfb openbox python3 python3-xlib x11-utils x11-xserver-utils util-linux procps
  # the Windows build's tests: the cross compilers, GoogleTest's sources to
  # build it for Windows, Wine to run the 64-bit programs, a PE reader
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine wine64 python3-pefile
  # packaging: the Debian package and the checks of what it installs; the
  # Windows installer
  debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream groff man-db nsis
  # accessibility tests: a session bus, the AT-SPI bus launcher and registry,
  # and the client library screen readers use
  dbus dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
  # the screen reader test: Debian's Orca, and GTK 3 for its reference window
  orca gir1.2-gtk-3.0
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# apt-get.sh waits, bounded, for another apt-get or dpkg (unattended
# upgrades) to let go of apt's locks, and goes through sudo for a user who
# is not root.
apt_get=$(dirname "$0")/apt-get.sh
"$apt_get" update -qq
"$apt_get" install -y -qq --no-install-recommends "${missing[@]}"
