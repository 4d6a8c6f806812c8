#!/usr/bin/env bash
# Installs the Debian packages that one part of the work needs, and nothing
# that is already there. Safe to run again and again.
#   tools/install-deps.sh                 what building and running need (run)
#   tools/install-deps.sh GROUP|PACKAGE... those groups' packages and those packages
# Each make target asks for what it needs (Makefile), so that `make run`
# on a fresh machine installs the compiler, CMake, the program's own
# libraries and its font, and nothing that only a test needs.
set -euo pipefail

group_packages() {
  case $1 in
    base)
      # what every build runs: CMake, make, and python3 for the icon
      # generator (standard library only)
      echo cmake make python3 ;;
    run)
      # building the program and the libraries it links
      group_packages base
      echo g++ pkg-config
      echo libfontconfig-dev libfreetype-dev libx11-dev libxext-dev
      # the Wayland backend: the client library and its cursors, the
      # protocols' XML and its scanner, xkbcommon for the keymaps, libdecor
      # for the title bar where the compositor draws none (GNOME) and its
      # cairo plugin, which draws it
      echo libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
      echo libdecor-0-dev libdecor-0-plugin-1-cairo
      # accessibility: ATK objects published on the AT-SPI bus by atk-bridge
      echo libatk-bridge2.0-dev libatk1.0-dev libatspi2.0-dev libdbus-1-dev libglib2.0-dev
      # the Japanese Gothic the captions are drawn in
      echo fonts-ipafont-gothic fontconfig ;;
    build)
      # `make build`: the program, and beside it the unit tests (GoogleTest)
      # and the benchmarks (callgrind's client requests, in valgrind), so
      # that a change which breaks either fails there; FLTK for the
      # benchmarks' FLTK floor alone (the program links no FLTK)
      group_packages run
      echo libgtest-dev libgmock-dev valgrind libfltk1.3-dev ;;
    unit)
      # the unit tests' own checkers: the icon test reads the generated PNGs
      # and .ico with Pillow
      echo python3-pil ;;
    desktop)
      # the desktop suite: a real X server, a window manager, XTest from
      # Python; x11-utils has the xprop that the packaging test waits for
      # openbox with; a session bus, the AT-SPI bus launcher and registry,
      # and the client library screen readers use
      echo xvfb openbox python3 python3-xlib x11-utils x11-xserver-utils util-linux procps
      echo dbus dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
      # its core cases under GNOME's window manager (mutter --x11), and with
      # an input method switched on: ibus (with its XIM server) and Mozc,
      # and GTK 3 for the text field that shows the input method composing
      echo mutter ibus ibus-mozc mozc-server gir1.2-gtk-3.0
      # and under headless sway's Xwayland: grim reads the screen, wtype
      # types to the compositor, xkbcomp puts Xwayland's keymap back
      echo sway xwayland grim wtype x11-xkb-utils
      # the Wayland driver's virtual pointer and keyboard, built by the
      # suite from the protocols' XML (wayland-scanner) against
      # libwayland-client, the keyboard's US keymap by xkbcommon
      echo g++ libwayland-dev libwayland-bin libxkbcommon-dev xkb-data
      # the input method on Wayland: fcitx5 (the compositor's input method
      # protocol) with Mozc
      echo fcitx5 fcitx5-mozc ;;
    screenreader)
      # Debian's Orca, and GTK 3 for its reference window
      echo orca gir1.2-gtk-3.0 ;;
    windows)
      # the Windows build: the cross compilers, GoogleTest's sources to build
      # it for Windows, Wine to run the 64-bit programs (the test build's
      # emulator too), a PE reader; under Wine, Japanese is drawn in
      # IPAPGothic
      group_packages base
      echo g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
      echo googletest wine wine64 python3-pefile fonts-ipafont-gothic ;;
    windows-installer)
      echo nsis ;;
    package)
      # the Debian package: dpkg-buildpackage insists on build-essential and
      # checks debian/control's Build-Depends (the unit tests' too); then
      # the checks of what it installs
      group_packages build
      group_packages unit
      echo build-essential debhelper dpkg-dev fakeroot lintian
      echo desktop-file-utils appstream groff man-db ;;
    *) return 1 ;;
  esac
}

[ $# -eq 0 ] && set -- run
packages=()
for word in "$@"; do
  if listed=$(group_packages "$word"); then
    read -r -d '' -a more <<<"$listed" || true
    packages+=("${more[@]}")
  else
    packages+=("$word")  # a package name
  fi
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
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
