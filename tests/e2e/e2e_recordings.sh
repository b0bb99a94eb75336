#!/usr/bin/env bash
# Recordings on the real programs: every session in tests/recordings/ replays with --verify to its
# recorded states; a run killed while recording replays to its last whole frame; a recording made
# before a room was edited is refused naming the room; hostile recordings are refused with a clear
# message before any window opens; a recording never replaces a file the dungeon reads.
# Usage: e2e_recordings.sh <cairnholt> <cairnholt_fixed> <source directory holding assets/>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2eLib.sh"

program=$1
fixedProgram=$2
sourceDir=$(cd "$3" && pwd)
recordings="$sourceDir/tests/recordings"
work=$(mktemp -d)
trap 'e2eCleanup; rm -rf "$work"' EXIT

# expect <status> <text> <working folder> <program> <arguments...>: runs the program to its end
# (a minute at most) and checks its exit status and that its standard error holds the text.
expect() {
  local status=$1 text=$2 workDir=$3
  shift 3
  (cd "$workDir" && timeout 60 "$@") >"$work/out.log" 2>"$work/err.log"
  local got=$?
  [ "$got" = "$status" ] || { tail -n 5 "$work/err.log" >&2; e2eFail "$*: status $got, not $status"; }
  grep -qF -- "$text" "$work/err.log" || { tail -n 5 "$work/err.log" >&2; e2eFail "$*: no \"$text\" on stderr"; }
}

# --- The checked-in sessions ---

for name in walk regenerate gamepad; do
  expect 0 "replay verified: " "$sourceDir" "$program" --replay "$recordings/$name.rec" --verify
done
grep -q '"keys":\["regenerate"\]' "$recordings/regenerate.rec" && grep -q '"keys":\["rebuild"\]' \
  "$recordings/regenerate.rec" || e2eFail "regenerate.rec holds no R or no Shift+R"
[ "$(grep -c '"dungeon"' "$recordings/regenerate.rec")" -ge 4 ] || e2eFail "regenerate.rec built too few dungeons"

storm="$work/storm"
mkdir -p "$storm"
cp -rs "$sourceDir/assets" "$storm/assets"
rm "$storm/assets/mapData/maps/basicDungeon/config.json"
cp "$recordings/storm-config.json" "$storm/assets/mapData/maps/basicDungeon/config.json"
expect 0 "replay verified: " "$storm" "$program" --replay "$recordings/storm.rec" --verify --timedemo
grep -qE '^timedemo: [0-9]+ frames, median [0-9.]+ ms, p99 [0-9.]+ ms, max [0-9.]+ ms$' "$work/out.log" ||
  e2eFail "no timedemo line: $(cat "$work/out.log")"

# --- A run killed while recording ---

e2eStart "$program" "$sourceDir" --seed 596648606 --record "$work/killed.rec"
e2eKey Left
e2eKey Down
sleep 0.3
kill -9 "$e2eProgramPid"
wait "$e2eProgramPid" 2>/dev/null
e2eProgramPid=""
[ -f "$work/killed.rec" ] && e2eFail "a killed run left its recording under the final name"
[ -s "$work/killed.rec.part" ] || e2eFail "a killed run left no part file"
expect 0 "replay verified: " "$sourceDir" "$program" --replay "$work/killed.rec.part" --verify

# A recording cut inside a line, as a kill during a write leaves it, replays its whole frames.
head -c -40 "$recordings/walk.rec" >"$work/cut.rec"
expect 0 "ends in a cut line; replaying its" "$sourceDir" "$program" --replay "$work/cut.rec" --verify

# --- Changed data ---

edited="$work/edited"
mkdir -p "$edited"
cp -rs "$sourceDir/assets" "$edited/assets"
room=$(python3 -c 'import json,sys; l=open(sys.argv[1]).readlines(); print(json.loads(l[1])["dungeon"]["files"][2]["path"])' \
  "$recordings/walk.rec")
rm "$edited/$room"
{ cat "$sourceDir/$room"; echo " "; } >"$edited/$room"
expect 2 "recording made with other data: $room changed" "$edited" "$program" --replay "$recordings/walk.rec" --verify
# Asked to, it plays all the same: the room's picture is as it was.
expect 0 "replay verified: " "$edited" "$program" --replay "$recordings/walk.rec" --verify --play-anyway

# --- Hostile recordings: refused with status 2, before any window ---

head -c 30 "$recordings/walk.rec" >"$work/header-cut.rec"
expect 2 "cut before the end of its first line" "$sourceDir" "$program" --replay "$work/header-cut.rec"
truncate -s 1100M "$work/huge.rec"
expect 2 "huge.rec" "$sourceDir" "$program" --replay "$work/huge.rec"
grep -q "bytes a recording may hold" "$work/err.log" || e2eFail "a huge recording: $(cat "$work/err.log")"
sed '1s/"version":1/"version":7/' "$recordings/gamepad.rec" >"$work/version.rec"
expect 2 "in recording format 7; this is cairnholt " "$sourceDir" "$program" --replay "$work/version.rec"
grep -q "which reads recording format 1" "$work/err.log" || e2eFail "the versions are not both named"
mkfifo "$work/fifo.rec"
expect 2 "is a FIFO" "$sourceDir" "$program" --replay "$work/fifo.rec"
head -c 4096 "$program" >"$work/junk.rec"
expect 2 "line 1: not a line of JSON" "$sourceDir" "$program" --replay "$work/junk.rec"
expect 2 "recording made by cairnholt, not cairnholt_fixed" "$sourceDir" "$fixedProgram" --replay \
  "$recordings/gamepad.rec"
expect 2 "--verify, --timedemo and --play-anyway go with --replay FILE" "$sourceDir" "$program" --verify

# --- Never over a file the dungeon reads ---

copied="$work/copied"
mkdir -p "$copied"
cp -r "$sourceDir/assets" "$copied/assets"
config=assets/mapData/maps/basicDungeon/config.json
expect 2 "the dungeon reads $config" "$copied" "$program" --seed 1 --record "$config"
cmp -s "$copied/$config" "$sourceDir/$config" || e2eFail "the recording wrote over the configuration"
[ -e "$copied/$config.part" ] && e2eFail "a refused recording left its part file"

echo "recordings: all checks passed"
