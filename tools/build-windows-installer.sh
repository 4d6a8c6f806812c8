#!/usr/bin/env bash
# Packs the 64-bit Windows build for users, from BUILD (default build-win64):
#   BUILD/shingo-<version>-win64-setup.exe     the installer (NSIS, /S silent)
#   BUILD/shingo-<version>-win64-portable.zip  shingo.exe to run as is, with
#                                              LICENSE.txt and
#                                              THIRD-PARTY-NOTICES.txt
# Both carry the program's licence (LICENSE) and the notices of the run-time
# libraries that the static link puts into shingo.exe
# (dist/windows/THIRD-PARTY-NOTICES.txt), with Windows line ends so that any
# Windows editor shows them. The installer script is dist/windows/shingo.nsi;
# makensis comes from Debian's nsis package, the .zip from Python's standard
# library.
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
texts=$build/license-texts
mkdir -p "$texts"
sed 's/$/\r/' "$root/LICENSE" > "$texts/LICENSE.txt"
sed 's/$/\r/' "$root/dist/windows/THIRD-PARTY-NOTICES.txt" > "$texts/THIRD-PARTY-NOTICES.txt"

# -WX: a warning of makensis fails the build, as the compilers' would.
makensis -V2 -WX -DVERSION="$version" -DEXE="$exe" -DICON="$icon" -DOUTFILE="$setup" \
  -DLICENSE="$texts/LICENSE.txt" -DNOTICES="$texts/THIRD-PARTY-NOTICES.txt" \
  "$root/dist/windows/shingo.nsi"
echo "build-windows-installer: $setup"

rm -f "$portable"
/usr/bin/python3 - "$portable" "$exe" "$texts/LICENSE.txt" "$texts/THIRD-PARTY-NOTICES.txt" <<'PY'
import os, sys, zipfile
out, *files = sys.argv[1:]
with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
    for path in files:
        z.write(path, arcname=os.path.basename(path))
PY
echo "build-windows-installer: $portable"
