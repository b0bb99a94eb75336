#!/usr/bin/env bash
# Seeds end to end, on both games under the current X server: --seed replays the same dungeon
# (layout, room files, every layer's cell, the same pixels) and another seed gives another; the
# checker's sample of that seed names the same room files; F1 shows the help with the seed and
# hides it again; Shift+R after a room file is edited shows the edit in the same cell of the same
# layout; --watch picks an edit up without a key, reports a half-written file with one failure
# line and picks the file up again when it is whole, and follows the room's folder when it is moved
# away and copied back.
# Usage: e2e_seeds.sh <cairnholt> <cairnholt_fixed> <source directory holding assets/> <cairnholt_check>
set -uo pipefail
here=$(dirname "$0")
source "$here/e2eLib.sh"

mainProgram=$1
fixedProgram=$2
sourceDir=$3
checker=$4
work=$(mktemp -d)
trap 'e2eCleanup; rm -rf "$work"' EXIT
cp -r "$sourceDir/assets" "$work/"
seed=4242

# The description of the latest dungeon (the JSON after "dungeon "), or nothing.
dungeonLine() { e2eConsole | grep '^dungeon ' | tail -n 1 | cut -c9-; }
# Whether at least this many whole descriptions have been written (a slow build writes one while
# the test reads).
describedAtLeast() {
  [ "$(e2eConsole | grep -c '^dungeon ')" -ge "$1" ] &&
    dungeonLine | python3 -c 'import json, sys; json.load(sys.stdin)' 2>/dev/null
}
# How many generations wrote this seed.
seedLines() { e2eConsole | grep -c "^seed $1\$"; }
seedLinesAtLeast() { [ "$(seedLines "$1")" -ge "$2" ]; }
# A line of the description: python3 reads the JSON on standard input.
describe() { python3 -c "import json,sys; d=json.load(sys.stdin); $1"; }

# stable <name>: two captures 0.3 s apart show the same world (below the frame read-out); the
# second is kept as <name>.png.
stable() {
  local first second
  first=$(e2eCapture "$1-a") || return 1
  sleep 0.3
  second=$(e2eCapture "$1") || return 1
  convert "$first" -crop 1080x660+0+60 +repage "$e2eShots/$1-a.body.png"
  convert "$second" -crop 1080x660+0+60 +repage "$e2eShots/$1.body.png"
  [ "$(e2eDifferingPixels "$e2eShots/$1-a.body.png" "$e2eShots/$1.body.png")" = 0 ] &&
    [ -n "$(e2eDrawnBox "$second")" ]
}
# paintMissing <room file> <in-place|renamed>: the edit of these tests, every layer of the room drawn
# from the missing-image sheet, which looks like no other; written over the file, or written anew
# and renamed over it.
paintMissing() {
  python3 - "$1" "$2" <<'PY'
import json, os, sys
path, how = sys.argv[1], sys.argv[2]
room = json.load(open(path))
room["defaultTexture"] = "assets/mapData/assets/default/Missing.png"
for row in room["rows"]:
    for tile in row:
        tile["sprites"] = ["assets/mapData/assets/default/Missing.png" for _ in tile.get("sprites", [])]
target = path + ".new" if how == "renamed" else path
with open(target, "w") as out:
    json.dump(room, out)
if how == "renamed":
    os.replace(target, path)
PY
}
bodyDiff() { e2eDifferingPixels "$e2eShots/$1.body.png" "$e2eShots/$2.body.png"; }

# playSeed <program> <name> <seed>: starts the game with the seed, keeps its description in
# $work/<name>.json and its settled start room in <name>.body.png, then quits.
playSeed() {
  e2eStart "$1" "$work" --seed "$3" --print-dungeon
  e2eWaitFor 30 describedAtLeast 1 || e2eFail "$2: no dungeon description was printed"
  e2eWaitFor 30 seedLinesAtLeast "$3" 1 || e2eFail "$2: 'seed $3' was not written"
  dungeonLine >"$work/$2.json"
  [ -s "$work/$2.json" ] || e2eFail "$2: empty dungeon description"
  e2eWaitFor 20 stable "$2" || e2eFail "$2: the start room did not settle"
  e2eStop
}

for program in "$mainProgram" "$fixedProgram"; do
  name=$(basename "$program")
  echo "step: $name --seed $seed twice gives the same dungeon and the same pixels; another seed another"
  playSeed "$program" "$name-first" "$seed"
  playSeed "$program" "$name-again" "$seed"
  playSeed "$program" "$name-other" $((seed + 1))
  cmp -s "$work/$name-first.json" "$work/$name-again.json" || e2eFail "$name: the same seed described two dungeons"
  [ "$(bodyDiff "$name-first" "$name-again")" = 0 ] || e2eFail "$name: the same seed drew other pixels"
  cmp -s "$work/$name-first.json" "$work/$name-other.json" && e2eFail "$name: two seeds gave one dungeon"
  [ "$(describe 'print(d["seed"])' <"$work/$name-first.json")" = "$seed" ] || e2eFail "$name: the description names another seed"

  config=assets/mapData/maps/basicDungeon/config.json
  [ "$name" = cairnholt_fixed ] && config=assets/mapData/maps/basicDongeon/config.json
  (cd "$work" && "$checker" --sample 1 --seed "$seed" --format json "$config") >"$work/$name-sample.json" 2>/dev/null
  game=$(describe 'print(" ".join(r["file"] for r in d["rooms"]))' <"$work/$name-first.json")
  sampled=$(describe 'print(" ".join(r["path"] for r in d["configurations"][0]["sample"]["dungeons"][0]["rooms"]))' \
    <"$work/$name-sample.json" 2>/dev/null || true)
  [ "$game" = "$sampled" ] || e2eFail "$name: the checker's sample of seed $seed names other room files: $sampled"
done

echo "step: F1 shows the help over the world and the seed; F1 again hides it"
e2eStart "$mainProgram" "$work" --seed "$seed" --print-dungeon
e2eWaitFor 30 describedAtLeast 1 || e2eFail "no dungeon description was printed"
e2eWaitFor 20 stable before-help || e2eFail "the start room did not settle"
e2eKey F1
e2eWaitFor 10 stable help || e2eFail "the help did not settle"
[ "$(bodyDiff before-help help)" -gt 20000 ] || e2eFail "F1 drew no help over the world"
e2eKey F1
e2eWaitFor 10 stable after-help || e2eFail "the room did not settle after the help"
[ "$(bodyDiff before-help after-help)" = 0 ] || e2eFail "F1 again did not hide the help"

echo "step: Shift+R after an edit shows the edited room in the same cell of the same layout"
dungeonLine >"$work/before.json"
read -r arrow neighbourFile < <(describe '
rooms = {(r["x"], r["y"]): r for r in d["rooms"]}
sx, sy = d["start"]
for letter, arrow, dx, dy in (("U", "Up", 0, -1), ("R", "Right", 1, 0), ("D", "Down", 0, 1), ("L", "Left", -1, 0)):
    if letter in rooms[(sx, sy)]["doors"]:
        print(arrow, rooms[(sx + dx, sy + dy)]["file"]); break' <"$work/before.json")
[ -n "${neighbourFile:-}" ] || e2eFail "the start room of seed $seed has no door"
e2eKey "$arrow"
e2eWaitFor 20 stable neighbour || e2eFail "the neighbouring room did not settle"
cp "$work/$neighbourFile" "$work/neighbour.original"
paintMissing "$work/$neighbourFile" in-place
sleep 0.5
e2eWaitFor 10 stable unwatched || e2eFail "the room did not settle"
[ "$(bodyDiff neighbour unwatched)" = 0 ] || e2eFail "without --watch the edit showed before Shift+R"
xdotool mousemove --window "$e2eWindow" 540 360 keydown Shift_L
e2eKey r
xdotool keyup Shift_L
e2eWaitFor 30 seedLinesAtLeast "$seed" 2 || e2eFail "Shift+R built no dungeon with seed $seed"
e2eWaitFor 30 describedAtLeast 2 || e2eFail "Shift+R described no dungeon"
e2eWaitFor 20 stable rebuilt || e2eFail "the rebuilt room did not settle"
[ "$(bodyDiff neighbour rebuilt)" -gt 20000 ] || e2eFail "Shift+R did not show the edited room"
[ "$(e2eDrawnBox "$e2eShots/rebuilt.png")" = "$(e2eDrawnBox "$e2eShots/neighbour.png")" ] ||
  e2eFail "Shift+R moved the room: $(e2eDrawnBox "$e2eShots/rebuilt.png")"
layout() { describe 'print(d["width"], d["height"], d["start"], [(r["x"], r["y"], r["file"]) for r in d["rooms"]])'; }
[ "$(dungeonLine | layout)" = "$(layout <"$work/before.json")" ] || e2eFail "Shift+R built another layout"
e2eStop
cp "$work/neighbour.original" "$work/$neighbourFile"

echo "step: --watch shows an edit without a key, reports a half-written file once and picks it up whole"
e2eStart "$mainProgram" "$work" --seed "$seed" --print-dungeon --watch
e2eWaitFor 30 describedAtLeast 1 || e2eFail "no dungeon description was printed"
e2eWaitFor 20 stable watched || e2eFail "the start room did not settle"
startFile=$(dungeonLine | describe 'sx, sy = d["start"]; print(next(r["file"] for r in d["rooms"] if (r["x"], r["y"]) == (sx, sy)))')
cp "$work/$startFile" "$work/start.original"
paintMissing "$work/$startFile" renamed  # saved as editors save
e2eWaitFor 5 seedLinesAtLeast "$seed" 2 || e2eFail "--watch did not rebuild within 5 s of the edit"
e2eWaitFor 30 describedAtLeast 2 || e2eFail "the rebuild after the edit described no dungeon"
e2eWaitFor 20 stable watched-edit || e2eFail "the edited room did not settle"
[ "$(bodyDiff watched watched-edit)" -gt 20000 ] || e2eFail "--watch did not show the edited room"
cp "$work/$startFile" "$work/start.edited"
head -c 300 "$work/start.edited" >"$work/$startFile"
e2eWaitFor 5 seedLinesAtLeast "$seed" 3 || e2eFail "--watch did not rebuild after the half-written file"
e2eWaitFor 30 describedAtLeast 3 || e2eFail "the rebuild after the half-written file described no dungeon"
failures=$(e2eConsole | awk -v seed="seed $seed" '$0 == seed { count = 0; next } /IMPOSSIBLE TO LOAD MAP/ { count++ } END { print count + 0 }')
[ "$failures" = 1 ] || e2eFail "the half-written file gave $failures failure lines, not 1"
kill -0 "$e2eProgramPid" 2>/dev/null || e2eFail "the game ended on a half-written file"
cp "$work/start.edited" "$work/$startFile"
e2eWaitFor 5 seedLinesAtLeast "$seed" 4 || e2eFail "--watch did not pick the whole file up again"
e2eWaitFor 30 describedAtLeast 4 || e2eFail "the rebuild of the whole file described no dungeon"
e2eWaitFor 20 stable watched-whole || e2eFail "the room did not settle"
[ "$(bodyDiff watched-edit watched-whole)" = 0 ] || e2eFail "the whole file again did not show the edited room"
echo "step: --watch follows the room's folder when it is moved away and copied back"
startFolder=$(dirname "$work/$startFile")
mv "$startFolder" "$startFolder.old" && cp -r "$startFolder.old" "$startFolder"
e2eWaitFor 5 seedLinesAtLeast "$seed" 5 || e2eFail "--watch did not rebuild after the folder came back"
e2eWaitFor 30 describedAtLeast 5 || e2eFail "the rebuild after the folder came back described no dungeon"
cp "$work/start.original" "$startFolder.old/$(basename "$startFile")"  # the folder that left: not watched
sleep 1
[ "$(seedLines "$seed")" = 5 ] || e2eFail "an edit in the folder moved away rebuilt the dungeon"
cp "$work/start.original" "$work/$startFile"
e2eWaitFor 5 seedLinesAtLeast "$seed" 6 || e2eFail "--watch did not see an edit in the folder copied back"
e2eWaitFor 30 describedAtLeast 6 || e2eFail "the rebuild after the edit described no dungeon"
e2eWaitFor 20 stable watched-back || e2eFail "the room did not settle"
[ "$(bodyDiff watched watched-back)" = 0 ] || e2eFail "the edit in the folder copied back did not show"
rm -rf "$startFolder.old"
e2eStop
[ "$e2eExitStatus" = 0 ] || e2eFail "the game ended with status $e2eExitStatus"
cp "$work/start.original" "$work/$startFile"
echo "PASS: seeds, help, Shift+R and --watch"
