#!/usr/bin/env bash
# The installed tree as a user gets it: `cmake --install` into a DESTDIR, then, from a folder that
# holds no data, the menu entries validated, the installed checker run on the installed data and on
# a configuration given by a relative path, and the installed games started by their menu entries'
# commands (each shows its start room in a window of the class its entry names, with its icon;
# Escape ends it with status 0). Needs an X server (DISPLAY).
# Usage: installTest.sh <build folder>
set -uo pipefail
here=$(dirname "$0")
source "$here/e2eLib.sh"
source "$here/e2eScenario.sh"
buildDir=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; e2eCleanup' EXIT
# Spaces in both folders: the launchers must quote every path they build.
destDir="$scratch/dest dir"
caller="$scratch/a user's folder"
mkdir -p "$caller"
unset CAIRNHOLT_DATA_ROOT

DESTDIR="$destDir" cmake --install "$buildDir" --prefix /usr >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; e2eFail "cmake --install failed"; }
root="$destDir/usr"

echo "step: the installed layout"
for path in libexec/cairnholt/cairnholt libexec/cairnholt/cairnholt_fixed libexec/cairnholt/cairnholt_check \
  bin/cairnholt bin/cairnholt-fixed bin/cairnholt-check; do
  [ -x "$root/$path" ] || e2eFail "$path is not installed as a program"
done
# The Tiled tool where this build has it.
if [ -e "$root/libexec/cairnholt/cairnholt_tiled" ]; then
  (cd "$caller" && "$root/bin/cairnholt-tiled" --help) >/dev/null 2>&1 || e2eFail "cairnholt-tiled --help failed"
fi
[ -f "$root/share/cairnholt/assets/mapData/maps/basicDungeon/config.json" ] ||
  e2eFail "the data is not installed under share/cairnholt/assets/mapData"
[ -f "$root/share/doc/cairnholt/copyright" ] || e2eFail "the licence is not installed"

echo "step: the installed programs keep the conventions of the command line"
# Each names itself by the command the user typed, and a standard output that cannot be written
# ends it with status 2 and the system's reason.
(cd "$caller" && "$root/bin/cairnholt-check" --no-such-option) >"$scratch/usage.log" 2>&1
grep -q "^cairnholt-check: unknown option --no-such-option" "$scratch/usage.log" &&
  grep -q "Run cairnholt-check --help" "$scratch/usage.log" && ! grep -q cairnholt_check "$scratch/usage.log" ||
  { cat "$scratch/usage.log"; e2eFail "the installed checker does not call itself cairnholt-check"; }
noSpace=$(python3 -c 'import os; print(os.strerror(28))')
programs=(cairnholt cairnholt-fixed cairnholt-check)
[ -e "$root/libexec/cairnholt/cairnholt_tiled" ] && programs+=(cairnholt-tiled)
for program in "${programs[@]}"; do
  for arguments in --help --version; do
    message=$(cd "$caller" && "$root/bin/$program" $arguments 2>&1 >/dev/full)
    status=$?
    [ "$status" -eq 2 ] && [ "$message" = "$program: cannot write to standard output: $noSpace" ] ||
      e2eFail "$program $arguments >/dev/full: status $status, '$message'"
  done
done
message=$(cd "$caller" && "$root/bin/cairnholt-check" 2>&1 >/dev/full)
status=$?
[ "$status" -eq 2 ] && [ "$message" = "cairnholt-check: cannot write to standard output: $noSpace" ] ||
  e2eFail "cairnholt-check >/dev/full: status $status, '$message'"
if [ -e "$root/libexec/cairnholt/cairnholt_tiled" ]; then
  # The launcher runs it in the data folder, so its help must not send people there.
  help=$(cd "$caller" && "$root/bin/cairnholt-tiled" --help 2>&1)
  grep -q "^usage: cairnholt-tiled import" <<<"$help" && ! grep -qi "run it from" <<<"$help" ||
    e2eFail "cairnholt-tiled --help: $help"
fi
[ -f "$root/share/metainfo/io.github.cairnholt.Cairnholt.metainfo.xml" ] ||
  e2eFail "the AppStream metadata is not installed in share/metainfo"

echo "step: the Tiled project names the installed extension and launchers"
project="$root/share/cairnholt/assets/mapData/cairnholt.tiled-project"
[ -f "$project" ] || e2eFail "the Tiled project is not installed"
projectDir=${project%/*}
extensions=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["extensionsPath"])' "$project")
[ -f "$projectDir/$extensions/cairnholt-room.js" ] || e2eFail "the project's extensions folder holds no cairnholt-room.js"
# Each command runs bash on a launcher, its first argument.
python3 -c 'import json,sys; [print(c["command"], c["arguments"]) for c in json.load(open(sys.argv[1]))["commands"]]' \
  "$project" | while read -r command program _; do
    [ "$command" = bash ] && [ -x "${program/\%projectpath/$projectDir}" ] ||
      e2eFail "the project's command $command $program names no installed program"
  done || exit 1

echo "step: the menu entries are valid and name installed launchers and icons"
for entry in cairnholt cairnholt-fixed; do
  desktopFile="$root/share/applications/$entry.desktop"
  desktop-file-validate "$desktopFile" || e2eFail "$entry.desktop does not validate"
  command=$(sed -n 's/^Exec=//p' "$desktopFile")
  [ -x "$root/bin/$command" ] || e2eFail "$entry.desktop runs '$command', which is not in bin"
  icon=$(sed -n 's/^Icon=//p' "$desktopFile")
  for size in 32 48 96 192; do
    [ "$(identify -format '%wx%h' "$root/share/icons/hicolor/${size}x$size/apps/$icon.png" 2>/dev/null)" = "${size}x$size" ] ||
      e2eFail "no ${size}x$size icon $icon.png"
  done
done

echo "step: the installed checker on the installed data, from another folder"
(cd "$caller" && "$root/bin/cairnholt-check") >"$scratch/check.log" 2>&1 ||
  { cat "$scratch/check.log"; e2eFail "the installed checker found errors in the installed data"; }
grep -q basicDungeon/config.json "$scratch/check.log" && grep -q basicDongeon/config.json "$scratch/check.log" ||
  { cat "$scratch/check.log"; e2eFail "the installed checker did not check both shipped configurations"; }

echo "step: a configuration of the user's, given relative to the calling folder"
# Its room paths are read in the data folder, as the game reads them.
cp "$root/share/cairnholt/assets/mapData/maps/basicDungeon/config.json" "$caller/mine.json"
(cd "$caller" && "$root/bin/cairnholt-check" mine.json) >"$scratch/mine.log" 2>&1 ||
  { cat "$scratch/mine.log"; e2eFail "the checker did not accept ./mine.json"; }
grep -q -F "$caller/mine.json" "$scratch/mine.log" ||
  { cat "$scratch/mine.log"; e2eFail "the checker did not check $caller/mine.json"; }
sed -i 's|"maxSize": [0-9]*|"maxSize": 65|' "$caller/mine.json"
(cd "$caller" && "$root/bin/cairnholt-check" mine.json) >"$scratch/bad.log" 2>&1
[ $? -ne 0 ] || { cat "$scratch/bad.log"; e2eFail "the checker passed a configuration with maxSize 65"; }

for entry in cairnholt cairnholt-fixed; do
  echo "step: $entry started by its menu entry's command from another folder shows its start room"
  command=$(sed -n 's/^Exec=//p' "$root/share/applications/$entry.desktop")
  e2eStart "$root/bin/$command" "$caller"
  e2eWaitFor 30 shownAlone start || e2eFail "$entry shows no start room: box $(e2eDrawnBox "$e2eShots/start.png")"
  # Docks match a window with its menu entry by its class, and show the icon of our own art.
  windowClass=$(sed -n 's/^StartupWMClass=//p' "$root/share/applications/$entry.desktop")
  [ -n "$windowClass" ] || e2eFail "$entry.desktop names no StartupWMClass"
  [ "$(e2eWindowClass)" = "$windowClass $windowClass" ] ||
    e2eFail "$entry's window has the class '$(e2eWindowClass)', its menu entry names '$windowClass'"
  icon=$(sed -n 's/^Icon=//p' "$root/share/applications/$entry.desktop")
  e2eWindowIconIs "$root/share/icons/hicolor/96x96/apps/$icon.png" || e2eFail "$entry's window does not show its icon"
  e2eStop
  [ "$e2eExitStatus" -eq 0 ] || e2eFail "$entry ended with status $e2eExitStatus after Escape"
  [ -z "$(ls -A "$caller" | grep -v '^mine.json$')" ] || e2eFail "$entry wrote into the calling folder"
  e2eCleanup
done
echo "step: the installed checker scaffolds a room into the calling folder, never over a file"
(cd "$caller" && "$root/bin/cairnholt-check" --new-room new_UR.json --doors UR) >"$scratch/new.log" 2>&1 ||
  { cat "$scratch/new.log"; e2eFail "the installed checker did not write a new room"; }
[ -f "$caller/new_UR.json" ] && ! grep -q "cannot be read" "$scratch/new.log" ||
  { cat "$scratch/new.log"; e2eFail "the new room is not in the calling folder, or names sheets that are not installed"; }
(cd "$caller" && "$root/bin/cairnholt-check" --new-room new_UR.json --doors UR) >"$scratch/again.log" 2>&1
status=$?
[ "$status" -eq 2 ] && grep -q "^cairnholt-check: $caller/new_UR.json already exists" "$scratch/again.log" ||
  { cat "$scratch/again.log"; e2eFail "the installed checker wrote over a room (status $status)"; }
(cd "$caller" && "$root/bin/cairnholt-check" --render new.png new_UR.json) >"$scratch/render.log" 2>&1 ||
  { cat "$scratch/render.log"; e2eFail "the installed checker finds faults in the room it scaffolded"; }
rm -f "$caller/new_UR.json" "$caller/new.png"
echo "step: the installed game replays a recording named from the calling folder, and records beside it"
cp "$here/../recordings/gamepad.rec" "$caller/gamepad.rec"
(cd "$caller" && timeout 120 "$root/bin/cairnholt" --replay gamepad.rec --verify) >"$scratch/replay.log" 2>&1 ||
  { tail -n 5 "$scratch/replay.log"; e2eFail "the installed game did not verify a recording given by a relative path"; }
e2eStart "$root/bin/cairnholt" "$caller" --seed 7 --record session.rec
e2eStop
[ -s "$caller/session.rec" ] || e2eFail "the installed game wrote no recording into the calling folder"
rm -f "$caller/gamepad.rec" "$caller/session.rec"
echo "the installed tree works"
