#!/usr/bin/env bash
# Packs the 64-bit Windows build for users, from BUILD (default build-win64):
#   BUILD/shingo-<version>-win64-setup.exe     the installer (NSIS, /S silent)
#   BUILD/shingo-<version>-win64-portable.zip  shingo.exe alone, to run as is
# The installer script is dist/windows/shingo.nsi; makensis comes from
# Debian's nsis package, the .zip from Python's standard library.
#
# Usage: tools/build-windows-installer.sh [BUILD]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build-win64}" && pwd)
exe=$build/shingo.exe
icon=$build/icons/mainicon.ico
for f in "$exe" "$icon" "$build/CMakeCache.txt"; do
  [ -f "$f" ] || { echo "build-windows-installer: no $f (run make windows first)" >&2; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "build-windows-installer: no project version in $build" >&2; exit 1; }

setup=$build/shingo-$version-win64-setup.exe
portable=$build/shingo-$version-win64-portable.zip

# -WX: a warning of makensis fails the build, as the compilers' would.
makensis -V2 -WX -DVERSION="$version" -DEXE="$exe" -DICON="$icon" -DOUTFILE="$setup" \
  "$root/dist/windows/shingo.nsi"
echo "build-windows-installer: $setup"

rm -f "$portable"
/usr/bin/python3 - "$exe" "$portable" <<'PY'
import sys, zipfile
exe, out = sys.argv[1:3]
with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
    z.write(exe, arcname="shingo.exe")
PY
echo "build-windows-installer: $portable"
