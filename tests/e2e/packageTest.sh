#!/usr/bin/env bash
# The Debian package built from this build folder: lintian finds no error in it, its dependencies
# are the distribution's libraries (raylib is linked in), and its files, unpacked into an empty
# root, run: the checker from another folder on the packaged data.
# Usage: packageTest.sh <build folder>
set -uo pipefail
buildDir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$buildDir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack wrote no .deb"

echo "step: lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors in $(basename "$deb")"

echo "step: the dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libc6 libsdl2-2.0-0 libgl1; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package"
done
grep -qi raylib <<<"$depends" && fail "the package depends on raylib, which is linked in"

echo "step: the unpacked files run from another folder"
dpkg-deb -x "$deb" "$scratch/root"
mkdir -p "$scratch/elsewhere" "$scratch/home"
(cd "$scratch/elsewhere" && HOME="$scratch/home" env -u CAIRNHOLT_DATA_ROOT -u LD_LIBRARY_PATH \
  "$scratch/root/usr/bin/cairnholt-check") >"$scratch/check.log" 2>&1 ||
  { cat "$scratch/check.log"; fail "the packaged checker failed on the packaged data"; }
echo "the package is sound"
