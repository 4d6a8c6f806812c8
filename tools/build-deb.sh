#!/usr/bin/env bash
# Builds the Debian package the Debian way (dpkg-buildpackage over debian/)
# from a copy of the source under OUT/src, so nothing is written into the
# checkout: dpkg-buildpackage puts its results beside the source folder and
# dh its obj-* build folder inside it. Leaves OUT/shingo_<version>_<arch>.deb
# (and the dbgsym package and .changes/.buildinfo) and runs lintian on them.
#
# Usage: tools/build-deb.sh [OUT]     (default: build-deb in the checkout)
# The package's unit tests are skipped (nocheck) unless DEB_BUILD_OPTIONS is
# set by the caller: `make test` runs the same tests already.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-deb}" && cd "${1:-$root/build-deb}" && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)

# The CMake project and the package must carry one version.
cmake_version=$(sed -n 's/^project(shingo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ "$cmake_version" != "$version" ]; then
  echo "build-deb: CMakeLists.txt says $cmake_version, debian/changelog $version" >&2
  exit 1
fi

work=$out/src
rm -rf "$work"
mkdir -p "$work/shingo-$version"
# The files of the checkout: what git tracks plus new files it does not
# ignore; outside git, everything but the build folders.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$root" && while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) |
    tar -C "$root" --null -T - -cf - | tar -C "$work/shingo-$version" -xf -
else
  tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/shingo-$version" -xf -
fi

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS-nocheck terse}"
(cd "$work/shingo-$version" && dpkg-buildpackage -us -uc -b -j"$(nproc)")

rm -f "$out"/shingo*_"$version"_*
mv "$work"/shingo*_"$version"_* "$out"/
rm -rf "$work"

deb=$out/shingo_${version}_${arch}.deb
echo "build-deb: $deb"
lintian --fail-on error,warning --display-info "$out/shingo_${version}_${arch}.changes"
