#!/usr/bin/env bash
# Records again the sessions of tests/recordings/ that come from the real keyboard and mouse, after
# a change that makes the checked-in ones refused or different (new room data, a new rule of the
# camera or the fades): under an X server, with xdotool, from the source folder. The gamepad
# session comes from the graphics tests instead (CAIRNHOLT_GAMEPAD_RECORDING=PATH, see
# tests/gfx/recordingReplayTest.cpp).
# Usage: tests/recordings/record.sh <build folder holding cairnholt>   (under xvfb-run)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sourceDir=$(cd "$here/../.." && pwd)
source "$sourceDir/tests/e2e/e2eLib.sh"
program=$(cd "$1" && pwd)/cairnholt

# record <name> <working folder> <arguments...>: runs the drive function $drive, then Escape.
record() {
  local name=$1 workDir=$2
  shift 2
  rm -f "$here/$name.rec"
  e2eStart "$program" "$workDir" --record "$here/$name.rec" "$@"
  sleep 1
  "$drive"
  e2eKey Escape
  wait "$e2eProgramPid" || e2eFail "$name: status $?"
  e2eProgramPid=""
  [ -f "$here/$name.rec" ] || e2eFail "$name: no recording"
  echo "recorded $name: $(grep -c '"frame"' "$here/$name.rec") frames"
}

# Every cell of the 5 x 3 dungeon of seed 596648606, row by row from the start room at (3, 0).
walk() {
  local key
  for key in Left Left Left Down Right Right Right Right Down Left Left Left Left Up Up Right Right Right; do
    e2eKey "$key"
    sleep 0.25
  done
}
drive=walk record walk "$sourceDir" --seed 596648606

# R, Shift+R and R again, with moves between them.
regenerate() {
  e2eKey Right; sleep 0.3
  e2eKey r; sleep 0.5
  e2eKey Down; sleep 0.3
  e2eKey shift+r; sleep 0.5
  e2eKey space; sleep 0.3
  e2eKey r; sleep 0.5
  e2eKey space; sleep 0.3
}
drive=regenerate record regenerate "$sourceDir" --seed 3937495104

# Wheel notches and drags, fast, over a 64 x 64 dungeon; Space shows it all half-way.
storm() {
  local i
  for i in $(seq 12); do
    xdotool click --window "$e2eWindow" $((4 + i % 2)) click --window "$e2eWindow" 5
    e2eDrag $(((i * 37) % 200 - 100)) $(((i * 53) % 160 - 80))
    [ "$i" = 6 ] && e2eKey space
  done
  return 0
}
stormDir=$(mktemp -d)
cp -rs "$sourceDir/assets" "$stormDir/assets"
rm "$stormDir/assets/mapData/maps/basicDungeon/config.json"
cp "$here/storm-config.json" "$stormDir/assets/mapData/maps/basicDungeon/config.json"
drive=storm record storm "$stormDir" --seed 64
rm -rf "$stormDir"
