#!/usr/bin/env bash
# The Debian package built from this build folder: lintian finds no error in it, its dependencies
# are the distribution's libraries (raylib is linked in), its description names every program, its
# AppStream metadata validates and names the change log's release, and its files, unpacked into an
# empty root, run: the checker from another folder on the packaged data, and every program's
# --version.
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
# lintian leaves a database file in its temporary folder: it gets the scratch folder as its own.
mkdir -p "$scratch/lintianTmp"
TMPDIR="$scratch/lintianTmp" lintian --fail-on error "$deb" || fail "lintian reports errors in $(basename "$deb")"

echo "step: the dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libc6 libsdl2-2.0-0 libgl1; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package"
done
grep -qi raylib <<<"$depends" && fail "the package depends on raylib, which is linked in"

echo "step: the description names every program"
description=$(dpkg-deb -f "$deb" Description)
for program in cairnholt-fixed cairnholt-check cairnholt-tiled; do
  grep -q -- "$program" <<<"$description" || fail "the package's description does not name $program"
done

echo "step: the AppStream metadata"
dpkg-deb -x "$deb" "$scratch/root"
metainfo=("$scratch"/root/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "the package has no AppStream metadata in usr/share/metainfo"
# --no-net: the test runs offline; the screenshot's address is checked for its form only.
appstreamcli validate --no-net "${metainfo[@]}" || fail "appstreamcli refuses $(basename "${metainfo[0]}")"
grep -q '<developer id="[a-z0-9.]*">' "${metainfo[0]}" || fail "the metadata names no <developer id=...>"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "the package's maintainer '$maintainer' is no NAME <ADDRESS>"
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "${metainfo[0]}" ||
  fail "the metadata does not name the release $version with its date"
for entry in cairnholt cairnholt-fixed; do
  grep -q "<launchable type=\"desktop-id\">$entry.desktop</launchable>" "${metainfo[0]}" ||
    fail "the metadata does not name the menu entry $entry.desktop"
  [ -f "$scratch/root/usr/share/applications/$entry.desktop" ] || fail "the package has no $entry.desktop"
done

echo "step: the unpacked files run from another folder"
mkdir -p "$scratch/elsewhere" "$scratch/home"
(cd "$scratch/elsewhere" && HOME="$scratch/home" env -u CAIRNHOLT_DATA_ROOT -u LD_LIBRARY_PATH \
  "$scratch/root/usr/bin/cairnholt-check") >"$scratch/check.log" 2>&1 ||
  { cat "$scratch/check.log"; fail "the packaged checker failed on the packaged data"; }
for program in cairnholt cairnholt-fixed cairnholt-check cairnholt-tiled; do
  answer=$(cd "$scratch/elsewhere" && env -u CAIRNHOLT_DATA_ROOT "$scratch/root/usr/bin/$program" --version 2>&1)
  [ "$answer" = "$program $version" ] || fail "$program --version says '$answer', not '$program $version'"
done
echo "the package is sound"
