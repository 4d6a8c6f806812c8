#!/usr/bin/env bash
# The package as a user meets it, checked by the ecosystem's own tools.
#
#   tests/packaging/run.sh [DEB_DIR] [BUILD_DIR]
#
# DEB_DIR (default build-deb) holds shingo_<version>_<arch>.deb from
# `make deb`; BUILD_DIR (default build) is a configured and built tree.
#   1. the shipped files: desktop-file-validate, appstreamcli validate,
#      groff and man on the manual page, one version everywhere;
#   2. `cmake --install` into a DESTDIR, file by file against install-tree.txt;
#   3. `dpkg-deb -c`, file by file against deb-contents.txt; lintian;
#   4. `apt-get install` of the .deb on this machine, the menu entry's Exec
#      line started on a private Xvfb with openbox (check_window.py), then
#      `apt-get purge`, after which no path of the package may remain.
# Step 4 installs into the real root: it is meant for throw-away machines
# (CI) and for developers who are root on their own. A shingo package that
# is already installed is purged first. Every step has a time limit; the X
# server, the window manager and the package are gone when the script ends.
# Prints one line per check and "N passed, N failed" last.
set -u

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
deb_dir=$(cd "${1:-$top/build-deb}" 2>/dev/null && pwd) || deb_dir=${1:-$top/build-deb}
build=$(cd "${2:-$top/build}" 2>/dev/null && pwd) || build=${2:-$top/build}
python=/usr/bin/python3  # Debian's, which has python3-xlib and python3-pil
export LC_ALL=C.UTF-8

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok   $1"; }
not_ok() {
  failed=$((failed + 1))
  echo "FAIL $1"
  [ -n "${2:-}" ] && printf '%s\n' "$2" | sed 's/^/     /'
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# A check whose tool must succeed and print nothing at all.
silent() {
  local name=$1 out
  shift
  out=$("$@" 2>&1)
  local status=$?
  if [ $status -eq 0 ] && [ -z "$out" ]; then ok "$name"; else not_ok "$name" "$out"; fi
}

# Two sorted lists of paths must be equal; shows the difference otherwise.
same_list() {
  local name=$1 expected=$2 actual=$3 diff
  diff=$(diff <(grep -v '^#' "$expected" | LC_ALL=C sort) <(LC_ALL=C sort "$actual"))
  if [ -z "$diff" ]; then ok "$name"; else not_ok "$name" "$diff"; fi
}

# apt-get as root: directly, or through sudo for a developer who is not;
# tools/apt-get.sh does that, and first waits (bounded) for another apt-get
# or dpkg, such as unattended upgrades, to let go of apt's locks.
if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
  echo "packaging tests: not root, and no sudo to install the package with" >&2
  exit 1
fi
apt_get=("$top/tools/apt-get.sh")
# xprop (x11-utils, tools/install-deps.sh) tells when the window manager is up.
if ! command -v xprop >/dev/null; then
  echo "packaging tests: xprop is missing (install x11-utils: tools/install-deps.sh)" >&2
  exit 1
fi

work=$(mktemp -d)
installed_by_us=
cleanup() {
  if [ -n "$installed_by_us" ] && dpkg-query -W shingo >/dev/null 2>&1; then
    "${apt_get[@]}" purge -y -qq shingo >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$deb_dir/shingo_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  not_ok "the package exists" "no $deb (run make deb first)"
  finish
fi
for tool in desktop-file-validate appstreamcli groff man lintian Xvfb openbox "$python"; do
  command -v "$tool" >/dev/null || { not_ok "$tool is installed"; finish; }
done

# ---- 1. the shipped files, as the package holds them

root=$work/debroot
dpkg-deb -x "$deb" "$root"
desktop=$(ls "$root"/usr/share/applications/*.desktop)
app_id=$(basename "$desktop" .desktop)
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
manpage=$root/usr/share/man/man1/shingo.1.gz

silent "desktop-file-validate reports nothing" desktop-file-validate "$desktop"
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)
if [ $? -eq 0 ] && ! grep -qE '^[EWIP]: ' <<<"$out"; then
  ok "appstreamcli validate --no-net --pedantic: no issue"
else
  not_ok "appstreamcli validate --no-net --pedantic: no issue" "$out"
fi
silent "groff -man -ww -z reports nothing" sh -c "zcat '$manpage' | groff -man -ww -z"
silent "groff -man -Tutf8 -ww -z reports nothing" sh -c "zcat '$manpage' | groff -man -Tutf8 -ww -z"
silent "man -l renders without warnings" sh -c "MANWIDTH=80 man -l '$manpage' >/dev/null"

release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo")
deb_version=$(dpkg-deb -f "$deb" Version)
binary_version=$(sed -n 's/^project(shingo VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
if [ "$release" = "$version" ] && [ "$deb_version" = "$version" ] && [ "$binary_version" = "$version" ]; then
  ok "one version: $version"
else
  not_ok "one version" "changelog $version, .deb $deb_version, CMake $binary_version, metainfo $release"
fi

# ---- 2. cmake --install into a DESTDIR

if [ -f "$build/CMakeCache.txt" ]; then
  dest=$work/destdir
  out=$(DESTDIR=$dest timeout 120 cmake --install "$build" --prefix /usr 2>&1)
  if [ $? -eq 0 ]; then
    (cd "$dest" && find . ! -type d | sed 's/^\.//') >"$work/tree.txt"
    same_list "cmake --install tree is the expected one" "$here/install-tree.txt" "$work/tree.txt"
  else
    not_ok "cmake --install into a DESTDIR" "$out"
  fi
else
  not_ok "cmake --install into a DESTDIR" "no configured build in $build"
fi

# ---- 3. the package's contents and lintian

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$work/deb.txt"
same_list "dpkg-deb -c lists the expected files" "$here/deb-contents.txt" "$work/deb.txt"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libfltk*) not_ok "Depends: the font and the shared libraries, no FLTK" "$depends" ;;
  *fonts-ipafont-gothic*libx11*|*libx11*fonts-ipafont-gothic*) ok "Depends: the font and the shared libraries, no FLTK" ;;
  *) not_ok "Depends: the font and the shared libraries, no FLTK" "$depends" ;;
esac
out=$(timeout 300 lintian --fail-on error,warning --display-info "$deb" 2>/dev/null)
if [ $? -eq 0 ] && [ -z "$out" ]; then ok "lintian reports nothing"; else not_ok "lintian reports nothing" "$out"; fi

# ---- 4. install, start from the menu entry, purge

export DEBIAN_FRONTEND=noninteractive
if dpkg-query -W -f='${db:Status-Status}' shingo 2>/dev/null | grep -qv '^not-installed$'; then
  echo "     (purging the shingo package that was installed before)"
  "${apt_get[@]}" purge -y -qq shingo >/dev/null 2>&1
fi
installed_by_us=1
out=$("${apt_get[@]}" install -y -qq --no-install-recommends "$deb" 2>&1)
if [ $? -ne 0 ]; then
  not_ok "apt-get install ./shingo_${version}_${arch}.deb" "$out"
  finish
fi
ok "apt-get install ./shingo_${version}_${arch}.deb"
dpkg -L shingo >"$work/owned.txt"
missing=$(while IFS= read -r p; do [ -e "$p" ] || echo "$p"; done <"$work/owned.txt")
if [ -z "$missing" ]; then ok "every path of dpkg -L exists"; else not_ok "every path of dpkg -L exists" "$missing"; fi

# The menu's view on a private X server with a window manager (the one the
# desktop suite uses): the installed files, found through a plain PATH.
out=$(cd / && PATH=/usr/local/bin:/usr/bin:/bin timeout 180 "$python" \
      "$top/tests/desktop/private_desktop.py" -- "$python" "$here/check_window.py" \
      "/usr/share/applications/$app_id.desktop" \
      "/usr/share/icons/hicolor/32x32/apps/$app_id.png" 2>&1)
status=$?
printf '%s\n' "$out" | grep -v ' passed, ' | sed 's/^/     /'
if [ $status -eq 0 ]; then ok "the menu entry starts the window, right class and icon, closes with 0"
else not_ok "the menu entry starts the window, right class and icon, closes with 0"; fi

# Asked for, the accessibility module comes from the install trees: the
# package's private library folder, and a DESTDIR install's own.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
module_checks=("/usr/bin/shingo" "/usr/lib/$multiarch/shingo/libshingo-atspi.so")
[ -n "${dest:-}" ] && [ -x "$dest/usr/bin/shingo" ] &&
  module_checks+=("$dest/usr/bin/shingo" "$dest/usr/lib/shingo/libshingo-atspi.so")
for ((i = 0; i < ${#module_checks[@]}; i += 2)); do
  program=${module_checks[i]}
  out=$(timeout 180 "$python" "$top/tests/desktop/private_desktop.py" -- \
        "$python" "$here/check_module.py" "$program" "${module_checks[i + 1]}" 2>&1)
  if [ $? -eq 0 ]; then ok "$program loads its accessibility module when asked"
  else not_ok "$program loads its accessibility module when asked" "$out"; fi
done

# On a Wayland desktop (headless sway, no X at all) the installed program
# loads its Wayland backend from the same folder.
wayland_checks=("/usr/bin/shingo" "/usr/lib/$multiarch/shingo/libshingo-wayland.so")
[ -n "${dest:-}" ] && [ -x "$dest/usr/bin/shingo" ] &&
  wayland_checks+=("$dest/usr/bin/shingo" "$dest/usr/lib/shingo/libshingo-wayland.so")
for ((i = 0; i < ${#wayland_checks[@]}; i += 2)); do
  program=${wayland_checks[i]}
  out=$(timeout 180 "$python" "$top/tests/desktop/private_desktop.py" --wm sway-wayland -- \
        "$python" "$here/check_module.py" --wayland "$program" "${wayland_checks[i + 1]}" 2>&1)
  if [ $? -eq 0 ]; then ok "$program draws on Wayland through its module there"
  else not_ok "$program draws on Wayland through its module there" "$out"; fi
done

out=$("${apt_get[@]}" purge -y -qq shingo 2>&1)
if [ $? -eq 0 ]; then ok "apt-get purge shingo"; else not_ok "apt-get purge shingo" "$out"; fi
installed_by_us=
# Nothing of the package may stay: every file is gone, and so is every
# directory that no other package also owns.
left=$(while IFS= read -r p; do
  [ "$p" = /. ] && continue  # dpkg -L starts with the root itself
  [ -e "$p" ] || continue
  if [ -d "$p" ] && dpkg-query -S "$p" >/dev/null 2>&1; then continue; fi
  echo "$p"
done <"$work/owned.txt")
if [ -z "$left" ]; then ok "nothing of the package is left"; else not_ok "nothing of the package is left" "$left"; fi
state=$(dpkg-query -W -f='${db:Status-Status}' shingo 2>/dev/null)
if [ -z "$state" ] || [ "$state" = not-installed ]; then ok "dpkg knows the package no more"
else not_ok "dpkg knows the package no more" "status: $state"; fi

finish
