#!/usr/bin/env bash
# The real programs against broken data files, one case at a time: each case runs in a fresh
# working directory holding a symlinked copy of assets/ in which one file (or one kind of file) is
# broken. The program must print the case's line, keep running until Escape and then exit with
# status 0. Prints a table of the cases with the line each one printed.
# Usage: hostileInputs.sh <cairnholt> <cairnholt_fixed> <source directory holding assets/> [case...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2eLib.sh"
source "$here/breakages.sh"

cairnholt=$1
cairnholtFixed=$2
sourceDir=$3
shift 3
onlyCases=("$@")

mainConfig=assets/mapData/maps/basicDungeon/config.json
fixedConfig=assets/mapData/maps/basicDongeon/config.json
startLeft=assets/mapData/maps/basicDongeon/startRoom/StartLeft.json
mainStartRooms='assets/mapData/maps/basicDungeon/start/*.json'
floorSheet=assets/mapData/assets/floor/Flagstone.png
stairsSheet=assets/mapData/assets/decor/StairsUp.png
missingImage=assets/mapData/assets/default/Missing.png

# A configuration whose one start room entry is given; its lists are read before any room loads.
withStartEntry() {
  printf '{"minSize": 3, "maxSize": 4, "startRooms": [%s]}' "$1"
}
goodEntry='"path": "assets/mapData/maps/basicDungeon/start/Entrance_D.json"'
# A configuration whose start rooms, for every door mask, are the one path given (as JSON text).
withStartPath() {
  local entries="" mask
  for mask in $(seq 1 15); do
    entries+="${entries:+, }{\"path\": \"$1\", \"exits\": [$((mask & 1)), $((mask >> 1 & 1)), $((mask >> 2 & 1)), $((mask >> 3 & 1))], \"rarety\": 1}"
  done
  withStartEntry "$entries"
}
# A room file of 20 x 15 tiles of 32 pixels on the shipped floor, with the given rows.
roomWithRows() {
  printf '{"size": [20, 15], "sizeTile": [32, 32], "defaultTexture": "%s", "rows": %s}' "$floorSheet" "$1"
}
# A room file with one tile entry in its first row.
roomWithEntry() { roomWithRows "[[$1]]"; }
# A JSON list of the given text repeated a number of times.
repeated() {
  local count=$1 item=$2 list="" i
  for ((i = 0; i < count; i++)); do list+="${list:+,}$item"; done
  printf '[%s]' "$list"
}
# A room of 256 x 256 tiles of one pixel, all defaults on the given sheet: a few hundred bytes that
# ask for 65,536 tiles, and for as many textures when the sheet has that many cells.
pixelRoom() {
  printf '{"size": [256, 256], "sizeTile": [1, 1], "defaultTexture": "%s", "rows": %s}' "$1" "$(repeated 256 '[]')"
}
# The same with the given header values in place of the usual ones.
roomWithHeader() {
  printf '{"size": %s, "sizeTile": %s, "defaultTexture": %s, "rows": [[]]}' "$1" "$2" "$3"
}

failLine='[LOAD MAP] IMPOSSIBLE TO LOAD MAP : '
fixedLoaded="[LOAD MAP] Succes to load : $startLeft"
mainStartLoaded='[LOAD MAP] Succes to load : assets/mapData/maps/basicDungeon/start/'
# What the JSON library says of a stream with nothing in it, and of one cut short; what the
# standard library says when the file opened is a directory.
emptyInput="syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"
truncatedInput='[json.exception.parse_error.101] parse error at line '
# A file that is not there, or not a regular file, is named with what keeps it from being read.
cannotOpen() { printf 'cannot open %s: %s' "$1" "$2"; }
noFile='No such file or directory'
imageFailLine='[LOAD MAP][initTile()][LOAD IMAGE] IMPOSSIBLE TO LOAD IMAGE, APPLY MISSING IMAGE : '

# name | program | file(s) to break | breakage | its argument | line that must appear | text that must not
cases=(
  # --- cairnholt's dungeon configuration ---
  "main config missing|main|$mainConfig|missing||$(cannotOpen $mainConfig "$noFile")|$emptyInput"
  "main config empty|main|$mainConfig|empty||$emptyInput|"
  "main config a directory|main|$mainConfig|directory||$(cannotOpen $mainConfig 'is a directory')|"
  "main config a FIFO|main|$mainConfig|fifo||$(cannotOpen $mainConfig 'is a FIFO')|"
  "main config too long|main|$mainConfig|padded|33554433|$(cannotOpen $mainConfig 'is 33554433 bytes long, more than the 33554432 bytes a configuration may hold')|"
  "main config not JSON|main|$mainConfig|text|a dungeon, please|syntax error while parsing value - invalid literal|"
  "main config truncated|main|$mainConfig|truncated|300|$truncatedInput|"
  "main config nested arrays|main|$mainConfig|nestedArrays|100000|cannot use at() with array|"
  "main minSize a string|main|$mainConfig|text|{\"minSize\": \"3\", \"maxSize\": 4}|type must be number, but is string|"
  "main maxSize an object|main|$mainConfig|text|{\"minSize\": 3, \"maxSize\": {}}|type must be number, but is object|"
  "main startRooms a number|main|$mainConfig|text|{\"minSize\": 3, \"maxSize\": 4, \"startRooms\": 7}|\"startRooms\" must be an array of room entries, not number|"
  "main middleRooms a string|main|$mainConfig|text|{\"minSize\": 3, \"maxSize\": 4, \"middleRooms\": \"all\"}|\"middleRooms\" must be an array of room entries, not string|"
  "main endRooms a boolean|main|$mainConfig|text|{\"minSize\": 3, \"maxSize\": 4, \"endRooms\": true}|\"endRooms\" must be an array of room entries, not boolean|"
  "main room entry a number|main|$mainConfig|text|$(withStartEntry 5)|cannot use at() with number|"
  "main path a number|main|$mainConfig|text|$(withStartEntry '{"path": 12, "exits": [0, 0, 1, 0], "rarety": 1}')|type must be string, but is number|"
  "main exits a string|main|$mainConfig|text|$(withStartEntry "{$goodEntry, \"exits\": \"0010\", \"rarety\": 1}")|cannot use at() with string|"
  "main exits element null|main|$mainConfig|text|$(withStartEntry "{$goodEntry, \"exits\": [0, null, 1, 0], \"rarety\": 1}")|type must be number, but is null|"
  "main exits too short|main|$mainConfig|text|$(withStartEntry "{$goodEntry, \"exits\": [0, 0, 1], \"rarety\": 1}")|array index 3 is out of range|"
  "main rarety a string|main|$mainConfig|text|$(withStartEntry "{$goodEntry, \"exits\": [0, 0, 1, 0], \"rarety\": \"1\"}")|type must be number, but is string|"
  "main minSize huge|main|$mainConfig|text|{\"minSize\": 1e300, \"maxSize\": 4}|\"minSize\" 1e+300 does not fit in an int|"
  "main maxSize huge|main|$mainConfig|text|{\"minSize\": 3, \"maxSize\": 100000}|dungeon size bounds minSize 3 and maxSize 100000 are refused|"
  "main minSize negative|main|$mainConfig|text|{\"minSize\": -4, \"maxSize\": 4}|dungeon size bounds minSize -4 and maxSize 4 are refused|"
  "main rarety negative|main|$mainConfig|text|$(withStartEntry "{$goodEntry, \"exits\": [0, 0, 1, 0], \"rarety\": -1}")|\"rarety\" -1.000000 is negative|"
  "main rarety beyond float|main|$mainConfig|text|$(withStartEntry "{$goodEntry, \"exits\": [0, 0, 1, 0], \"rarety\": 1e300}")|is not a finite single-precision number|"
  "main rarety 1e400|main|$mainConfig|text|$(withStartEntry "{$goodEntry, \"exits\": [0, 0, 1, 0], \"rarety\": 1e400}")|number overflow parsing '1e400'|"
  "main rarety sum infinite|main|$mainConfig|text|$(withStartEntry "{$goodEntry, \"exits\": [0, 0, 1, 0], \"rarety\": 3e38}, {$goodEntry, \"exits\": [0, 0, 1, 0], \"rarety\": 3e38}")|no longer sum to a finite number|"

  # --- cairnholt_fixed's configuration ---
  "fixed config missing|fixed|$fixedConfig|missing||$(cannotOpen $fixedConfig "$noFile")|"
  "fixed config empty|fixed|$fixedConfig|empty||$emptyInput|"
  "fixed config a directory|fixed|$fixedConfig|directory||$(cannotOpen $fixedConfig 'is a directory')|"
  "fixed config a FIFO|fixed|$fixedConfig|fifo||$(cannotOpen $fixedConfig 'is a FIFO')|"
  "fixed config not JSON|fixed|$fixedConfig|text|minSize = 3|syntax error while parsing value - invalid literal|"
  "fixed config truncated|fixed|$fixedConfig|truncated|10|$truncatedInput|"
  "fixed config nested arrays|fixed|$fixedConfig|nestedArrays|100000|cannot use at() with array|"
  "fixed minSize a string|fixed|$fixedConfig|text|{\"minSize\": \"3\", \"maxSize\": 6}|type must be number, but is string|"
  "fixed maxSize an array|fixed|$fixedConfig|text|{\"minSize\": 3, \"maxSize\": [6]}|type must be number, but is array|"
  "fixed minSize huge|fixed|$fixedConfig|text|{\"minSize\": 1e300, \"maxSize\": 6}|\"minSize\" 1e+300 does not fit in an int|"
  "fixed maxSize negative|fixed|$fixedConfig|text|{\"minSize\": 3, \"maxSize\": -6}|dungeon size bounds minSize 3 and maxSize -6 are refused|"
  "fixed maxSize 1e400|fixed|$fixedConfig|text|{\"minSize\": 3, \"maxSize\": 1e400}|number overflow parsing '1e400'|"
  "fixed room lists malformed|fixed|$fixedConfig|text|{\"minSize\": 3, \"maxSize\": 3, \"startRooms\": 5, \"middleRooms\": [{\"path\": 1}]}|$fixedLoaded|$failLine"

  # --- room files ---
  "room missing|fixed|$startLeft|missing||$failLine$(cannotOpen $startLeft "$noFile")|"
  "room empty|fixed|$startLeft|empty||$failLine[json.exception.parse_error.101] parse error at line 1, column 1: $emptyInput|"
  "room a directory|fixed|$startLeft|directory||$failLine$(cannotOpen $startLeft 'is a directory')|"
  "room a FIFO|fixed|$startLeft|fifo||$failLine$(cannotOpen $startLeft 'is a FIFO')|"
  "room too long|fixed|$startLeft|padded|4194305|$failLine$(cannotOpen $startLeft 'is 4194305 bytes long, more than the 4194304 bytes a room file may hold')|"
  "main start room /dev/stdin|main|$mainConfig|text|$(withStartPath /dev/stdin)|${failLine}cannot open /dev/stdin: is a |"
  "main room path with escapes|main|$mainConfig|text|$(withStartPath 'rooms/\u001b[2J\u0007.json')|${failLine}cannot open rooms/\\u001b[2J\\u0007.json: $noFile|$(printf '\033[2J')"
  "room not JSON|fixed|$startLeft|text|<room/>|${failLine}[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - invalid literal|"
  "room truncated|fixed|$startLeft|truncated|2000|$failLine$truncatedInput|"
  "room nested arrays|fixed|$startLeft|text|$(roomWithRows "$(nestedArrays 100000)")|${failLine}[json.exception.type_error.304] cannot use at() with array|"
  "room top level an array|fixed|$startLeft|text|[20, 15]|${failLine}[json.exception.type_error.304] cannot use at() with array|"
  "room size a string|fixed|$startLeft|text|$(roomWithHeader '"20"' '[32, 32]' "\"$floorSheet\"")|${failLine}[json.exception.type_error.304] cannot use at() with string|"
  "room size huge|fixed|$startLeft|text|$(roomWithHeader '[1e300, 15]' '[32, 32]' "\"$floorSheet\"")|${failLine}\"size\"[0] 1e+300 does not fit in an int|"
  "room size too large|fixed|$startLeft|text|$(roomWithHeader '[100000, 15]' '[32, 32]' "\"$floorSheet\"")|${failLine}\"size\"[0] is 100000, not from 1 to 256|"
  "room size negative|fixed|$startLeft|text|$(roomWithHeader '[20, -15]' '[32, 32]' "\"$floorSheet\"")|${failLine}\"size\"[1] is -15, not from 1 to 256|"
  "room sizeTile zero|fixed|$startLeft|text|$(roomWithHeader '[20, 15]' '[0, 32]' "\"$floorSheet\"")|${failLine}\"sizeTile\"[0] is 0, not from 1 to 4096|"
  "room sizeTile an object|fixed|$startLeft|text|$(roomWithHeader '[20, 15]' '{"w": 32}' "\"$floorSheet\"")|${failLine}[json.exception.type_error.304] cannot use at() with object|"
  "room defaultTexture a number|fixed|$startLeft|text|$(roomWithHeader '[20, 15]' '[32, 32]' 5)|${failLine}[json.exception.type_error.302] type must be string, but is number|"
  "room rows a number|fixed|$startLeft|text|$(roomWithRows 3)|${failLine}[json.exception.type_error.304] cannot use at() with number|"
  "room tile entry a string|fixed|$startLeft|text|$(roomWithEntry '"wall"')|${failLine}[json.exception.type_error.304] cannot use at() with string|"
  "room tile a string|fixed|$startLeft|text|$(roomWithEntry "{\"tile\": \"2\", \"sprites\": [\"$floorSheet\"]}")|${failLine}[json.exception.type_error.302] type must be number, but is string|"
  "room tile negative|fixed|$startLeft|text|$(roomWithEntry "{\"tile\": -1, \"sprites\": [\"$floorSheet\"]}")|${failLine}\"tile\" is -1, not from 0 to 255|"
  "room tile huge|fixed|$startLeft|text|$(roomWithEntry "{\"tile\": 1e19, \"sprites\": [\"$floorSheet\"]}")|${failLine}\"tile\" 1e+19 does not fit in an int|"
  "room sprites a string|fixed|$startLeft|text|$(roomWithEntry "{\"tile\": 2, \"sprites\": \"$floorSheet\"}")|${failLine}[json.exception.type_error.302] type must be array, but is string|"
  "room sprite a number|fixed|$startLeft|text|$(roomWithEntry '{"tile": 2, "sprites": [7]}')|${failLine}[json.exception.type_error.302] type must be string, but is number|"
  "room exit a string|fixed|$startLeft|text|$(roomWithEntry "{\"tile\": 2, \"sprites\": [\"$floorSheet\"], \"properties\": {\"exit\": \"up\"}}")|${failLine}[json.exception.type_error.302] type must be number, but is string|"
  "room loadRawImage negative|fixed|$startLeft|text|$(roomWithEntry "{\"tile\": 2, \"sprites\": [\"$floorSheet\"], \"properties\": {\"loadRawImage\": -1}}")|${failLine}\"loadRawImage\" -1 must be a whole number from 0 to 4294967295|"
  "room tile of 17 layers|fixed|$startLeft|text|$(roomWithEntry "{\"tile\": 2, \"sprites\": $(repeated 17 "\"$floorSheet\"")}")|${failLine}the tile at column 2 has 17 layers, more than the 16 a tile may have|"
  "room row repeating a column|fixed|$startLeft|text|$(roomWithRows "[$(repeated 300 "{\"tile\": 0, \"sprites\": [\"$floorSheet\"]}")]")|${failLine}row 0 holds more than 256 tile entries|"
  "room of 65536 one-pixel cells|fixed|$startLeft|text|$(pixelRoom assets/mapData/assets/decor/ErrorSign.png)|${failLine}the dungeon's budget of 16384 layer textures is used up|"
  "main start rooms not JSON|main|$mainStartRooms|text|<room/>|${failLine}[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - invalid literal|"
  "main start rooms sizeTile zero|main|$mainStartRooms|text|$(roomWithHeader '[20, 15]' '[0, 0]' "\"$floorSheet\"")|${failLine}\"sizeTile\"[0] is 0, not from 1 to 4096|"

  # --- sprite sheets: the layer shows the missing image and the room still loads ---
  "sheet missing|fixed|$floorSheet|missing||$fixedLoaded|$failLine"
  "sheet not an image|fixed|$floorSheet|text|not a picture|$fixedLoaded|$failLine"
  "sheet empty|fixed|$floorSheet|empty||$fixedLoaded|$failLine"
  "sheet a directory|fixed|$floorSheet|directory||$fixedLoaded|$failLine"
  "sheet a FIFO|fixed|$floorSheet|fifo||$imageFailLine$floorSheet is a FIFO|$failLine"
  "missing image a FIFO|fixed|$missingImage $floorSheet|fifo||$imageFailLine$missingImage is a FIFO|$failLine"
  "sheet of zero size|fixed|$floorSheet|pngHeader|0x0|$fixedLoaded|$failLine"
  "sheet of huge declared size|fixed|$floorSheet|pngHeader|65535x65535|$imageFailLine$floorSheet declares 4294836225 pixels, more than the 16777216 a sheet may hold|$failLine"
  "sheet large and whole|fixed|$stairsSheet|largeImage|4096x4096|$fixedLoaded|$failLine"
  "main sheet not an image|main|$floorSheet|text|not a picture|$mainStartLoaded|$failLine"
  "main sheet of zero size|main|$floorSheet|pngHeader|0x0|$mainStartLoaded|$failLine"
  "missing image missing too|fixed|$missingImage $floorSheet|missing||$fixedLoaded|$failLine"
)

# --- Running one case ---

# The program is alive and its frame loop still draws the red read-out.
frameLoopRuns() {
  local shot
  e2eHasEnded && return 1
  shot=$(e2eCapture readout) || return 1
  [ "$(convert "$shot" -crop 240x40+0+0 +repage txt:- 2>/dev/null | grep -ci '#E62937')" -gt 20 ]
}

consoleHas() { e2eConsole | grep -qF -- "$1"; }

# runCase <fields...> <working directory> <line file>: one case, run in a subshell of its own so
# that a failure (e2eFail exits) ends only this case. Writes the expected line as printed into the
# line file.
runCase() {
  local name=$1 programName=$2 targets=$3 breakage=$4 argument=$5 expected=$6 absent=$7 work=$8 lineFile=$9
  local program=$cairnholt
  [ "$programName" = fixed ] && program=$cairnholtFixed
  trap e2eCleanup EXIT
  cp -rs "$sourceDir/assets" "$work/assets"
  breakFiles "$work" "$breakage" "$argument" $targets || e2eFail "$name: could not break $targets"
  e2eStart "$program" "$work"
  e2eWaitFor 60 consoleHas "$expected" || e2eFail "$name: the line \"$expected\" did not appear"
  if [ -n "$absent" ] && consoleHas "$absent"; then e2eFail "$name: \"$absent\" was printed"; fi
  e2eWaitFor 10 frameLoopRuns || e2eFail "$name: the frame loop does not run"
  e2eStop
  [ "$e2eExitStatus" -eq 0 ] || e2eFail "$name: exit status $e2eExitStatus after Escape"
  e2eConsole | grep -F -m 1 -- "$expected" >"$lineFile"
  e2eCleanup
}

wanted() {
  [ ${#onlyCases[@]} -eq 0 ] && return 0
  local only
  for only in "${onlyCases[@]}"; do [ "$only" = "$1" ] && return 0; done
  return 1
}

passed=0
failed=()
table=""
# Under the sanitizers, LeakSanitizer's own tracer thread now and then crashes while it stops the
# program's threads for the leak check at exit (one or two exits in a hundred here). That is the tool
# failing, not the program, so such a case runs again, up to twice; a leak the check finds is
# reported differently ("detected memory leaks") and fails the case at once.
toolRetries=2

# runCaseInWork <line file> <fields...>: runCase in a fresh working directory, its output in
# <line file>.log.
runCaseInWork() {
  local lineFile=$1 work status
  shift
  work=$(mktemp -d)
  (runCase "$@" "$work" "$lineFile") >"$lineFile.log" 2>&1
  status=$?
  rm -rf "$work"
  return $status
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name programName targets breakage argument expected absent <<<"$entry"
  wanted "$name" || continue
  lineFile=$(mktemp)
  retries=$toolRetries
  while true; do
    runCaseInWork "$lineFile" "$name" "$programName" "$targets" "$breakage" "$argument" "$expected" "$absent" &&
      { status=0; break; }
    status=1
    { [ "$retries" -gt 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$lineFile.log"; } || break
    echo "hostile inputs: $name: LeakSanitizer itself crashed at the program's exit; running the case again" >&2
    retries=$((retries - 1))
  done
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    table+=$(printf '%-32s %-6s %s' "$name" "$programName" "$(cut -c 1-160 "$lineFile")")$'\n'
  else
    failed+=("$name")
    cat "$lineFile.log" >&2
  fi
  rm -f "$lineFile" "$lineFile.log"
done

printf '%-32s %-6s %s\n' case program "line printed"
printf '%s' "$table"
echo "hostile inputs: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { printf 'failed: %s\n' "${failed[@]}" >&2; exit 1; }
