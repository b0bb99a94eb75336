#!/usr/bin/env bash
# The two authoring tools against hostile input, one case at a time, each in a fresh folder: every
# case must end within the time limit with the status it names and print its line, keep its peak
# memory within the budget, and change no file but those it may write.
# Usage: toolInputs.sh <cairnholt_tiled> <cairnholt_check> <source directory> [peak KiB] [case...]
set -uo pipefail
tiled=$(realpath "$1")
check=$(realpath "$2")
sourceDir=$(cd "$3" && pwd)
peakBudget=${4:-1048576}
shift 3
[ $# -gt 0 ] && shift
onlyCases=("$@")
fixtures=$sourceDir/tests/fixtures/tiled
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# Seconds a case may take before it counts as a hang (a sanitizer build runs several times slower).
timeLimit=${TOOL_TIME_LIMIT:-20}

# --- Files the cases build ---

# A map of the given size and tile size whose body (tilesets, layers) is given.
tmx() {
  printf '<?xml version="1.0"?><map orientation="orthogonal" renderorder="right-down" width="%s" height="%s" tilewidth="%s" tileheight="%s" infinite="0">%s</map>\n' "$@"
}
# A tileset on the fixtures' stone sheet (16 px tiles, margin 1, spacing 2), copied here.
stoneTileset() { cp "$fixtures/stone.png" "$fixtures/stone.tsx" .; }
# map.tmx: 2 x 2 cells of the stone tileset's first tile, with the tileset beside it.
stoneMap() {
  stoneTileset
  tmx 2 2 16 16 "<tileset firstgid=\"1\" source=\"stone.tsx\"/>$(csvLayer a 2 2 1,1,1,1)" >map.tmx
}
csvLayer() { printf '<layer name="%s" width="%s" height="%s"><data encoding="csv">%s</data></layer>' "$@"; }
# n copies of a text.
times() { python3 -c 'import sys; sys.stdout.write(sys.argv[2] * int(sys.argv[1]))' "$1" "$2"; }
# A comma-separated list of n copies of a value.
csvOf() { python3 -c 'import sys; print(",".join([sys.argv[2]] * int(sys.argv[1])))' "$1" "$2"; }
# A square PNG of one colour: solidPng <side> <file>.
solidPng() {
  python3 - "$@" <<'EOF'
import struct, sys, zlib
side, name = int(sys.argv[1]), sys.argv[2]
def chunk(kind, data): return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + bytes([40, 90, 160, 255]) * side for _ in range(side))
header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
open(name.encode("utf-8", "surrogateescape"), "wb").write(
    b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
EOF
}
# A room file of the given size and tile size on the shipped floor.
roomFile() {
  printf '{"size":[%s,%s],"sizeTile":[%s,%s],"defaultTexture":"assets/mapData/assets/floor/Flagstone.png","rows":[%s]}' "$@"
}
# A configuration of cairnholt whose lists name the given room for every door mask of every kind.
configOf() {
  python3 - "$@" <<'EOF'
import json, sys
room = sys.argv[1]
entries = [{"path": room, "exits": [m & 1, m >> 1 & 1, m >> 2 & 1, m >> 3 & 1], "rarety": 1} for m in range(1, 16)]
print(json.dumps({"minSize": 3, "maxSize": 4, "startRooms": entries, "middleRooms": entries, "endRooms": entries}))
EOF
}
# A shipped-data tree for the checker, linked, with room files of our own beside it.
withAssets() { ln -s "$sourceDir/assets" assets; }

# --- The cases: set-up, then `expect STATUS TEXT [WRITES] -- COMMAND...` ---
# WRITES is a regular expression of the paths (as find prints them, ./name) the case may create or
# change; every other file must stay as it was.

case_tileset_is_dev_zero() {
  tmx 2 2 16 16 '<tileset firstgid="1" source="/dev/zero"/>' >zero.tmx
  expect 1 'is neither .tsx nor .tsj' -- "$tiled" import zero.tmx --out z.json
}
case_tileset_tsx_named_dev_zero() {
  ln -s /dev/zero zero.tsx
  tmx 2 2 16 16 '<tileset firstgid="1" source="zero.tsx"/>' >zero.tmx
  expect 1 'cannot read tileset "zero.tsx": is a character device' -- "$tiled" import zero.tmx --out z.json
}
case_map_links_to_dev_zero() {
  ln -s /dev/zero link.tmx
  expect 1 'cannot read map "link.tmx": is a character device' -- "$tiled" import link.tmx --out z.json
}
case_map_is_a_fifo() {
  mkfifo map.tmx
  expect 1 'cannot read map "map.tmx": is a FIFO' -- "$tiled" import map.tmx --out z.json
}
case_tileset_is_a_fifo() {
  mkfifo f.tsx
  tmx 2 2 16 16 '<tileset firstgid="1" source="f.tsx"/>' >map.tmx
  expect 1 'cannot read tileset "f.tsx": is a FIFO' -- "$tiled" import map.tmx --out z.json
}
case_tileset_image_is_a_fifo() {
  mkfifo img.png
  tmx 2 2 16 16 "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"1\" columns=\"1\"><image source=\"img.png\"/></tileset>$(csvLayer a 2 2 1,0,0,0)" >map.tmx
  expect 1 'cannot read the image "img.png": is a FIFO' -- "$tiled" import map.tmx --out z.json
}
case_config_is_dev_zero() {
  stoneMap
  expect 1 'cannot read this configuration: is a character device' -- \
    "$tiled" import map.tmx --out z.json --config /dev/zero --kind middle
}
case_config_is_a_fifo() {
  mkfifo config.json
  stoneMap
  expect 1 'cannot read this configuration: is a FIFO' -- \
    "$tiled" import map.tmx --out z.json --config config.json --kind middle
}
case_config_not_json_writes_nothing() {
  echo 'not json' >config.json
  stoneMap
  expect 1 'config.json:1:1: error: the configuration is not JSON: syntax error' -- \
    "$tiled" import map.tmx --out z.json --config config.json --kind middle
}
case_config_list_not_an_array_writes_nothing() {
  echo '{"middleRooms": 3}' >config.json
  stoneMap
  expect 1 '"middleRooms" is not a list' -- "$tiled" import map.tmx --out z.json --config config.json --kind middle
}
case_config_huge_number() {
  echo '{"minSize": 1e400}' >config.json
  stoneMap
  expect 1 "config.json:1:13: error: the configuration is not JSON: number overflow parsing '1e400'" -- \
    "$tiled" import map.tmx --out z.json --config config.json --kind middle
}
case_config_nested_deep_writes_nothing() {
  printf '{"minSize": %s3%s, "maxSize": 4}' "$(times 100000 '[')" "$(times 100000 ']')" >config.json
  stoneMap
  expect 1 'config.json:1:28: error: values are nested more than 16 deep' -- \
    "$tiled" import map.tmx --out z.json --config config.json --kind middle
}
case_default_out_is_the_maps_tileset() {
  cp "$fixtures/stone.png" "$fixtures/stone.tsj" .
  mv stone.tsj stone.json
  tmx 2 2 16 16 "<tileset firstgid=\"1\" source=\"stone.json\"/>$(csvLayer a 2 2 1,1,1,1)" >stone.tmx
  expect 1 'the room would be written over "stone.json", which this import reads' -- "$tiled" import stone.tmx
}
case_out_is_a_planted_symlink() {
  echo secret >victim
  ln -s victim room.json
  stoneMap
  expect 0 'imported map.tmx -> room.json' '^\./(room\.json|sheets/.*)$' -- "$tiled" import map.tmx --out room.json
}
case_object_gid_not_a_number() {
  stoneTileset
  tmx 2 2 16 16 '<tileset firstgid="1" source="stone.tsx"/><objectgroup name="o"><object id="1" gid="x" x="0" y="16"/></objectgroup>' >map.tmx
  expect 1 'map.tmx:1:206: error: attribute gid="x" is not a tile id' -- "$tiled" import map.tmx --out z.json
}
case_tile_gid_of_twenty_digits() {
  stoneTileset
  tmx 1 1 16 16 '<tileset firstgid="1" source="stone.tsx"/><layer name="a" width="1" height="1"><data><tile gid="99999999999999999999"/></data></layer>' >map.tmx
  expect 1 'is not a tile id' -- "$tiled" import map.tmx --out z.json
}
case_tmj_width_past_double() {
  echo '{"type":"map","orientation":"orthogonal","width":1e400,"height":2,"tilewidth":16,"tileheight":16,"layers":[]}' >map.tmj
  expect 1 'not valid JSON' -- "$tiled" import map.tmj --out z.json
}
case_file_name_not_utf8() {
  solidPng 16 $'st\xffone.png'
  tmx 1 1 16 16 "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"1\" columns=\"1\"><image source=\"$(printf 'st\xffone.png')\"/></tileset>$(csvLayer a 1 1 1)" >map.tmx
  expect 1 'is not valid UTF-8' -- "$tiled" import map.tmx --out z.json
}
case_groups_nested_deep() {
  tmx 2 2 16 16 "$(times 20000 '<group name="g">')$(times 20000 '</group>')" >map.tmx
  expect 1 'groups are nested more than 64 deep' -- "$tiled" import map.tmx --out z.json
}
case_tmj_groups_nested_deep() {
  printf '{"type":"map","orientation":"orthogonal","width":2,"height":2,"tilewidth":16,"tileheight":16,"layers":%s}' \
    "$(times 100000 '[{"type":"group","layers":')[]$(times 100000 '}]')" >map.tmj
  expect 1 'groups are nested more than 64 deep' -- "$tiled" import map.tmj --out z.json
}
case_value_nested_deep_in_a_message() {
  printf '{"type":"map","orientation":"orthogonal","width":%s1%s,"height":2,"tilewidth":16,"tileheight":16}' \
    "$(times 100000 '[')" "$(times 100000 ']')" >map.tmj
  expect 1 '"width" is a list, not a whole number' -- "$tiled" import map.tmj --out z.json
}
case_control_characters_in_a_layer_name() {
  tmx 2 2 16 16 "<layer name=\"x&#27;]2;PWNED&#7;&#27;[2J\" width=\"3\" height=\"2\"/>" >map.tmx
  expect 1 'layer "x\u001b]2;PWNED\u0007\u001b[2J" is not the map' -- "$tiled" import map.tmx --out z.json
}
case_control_characters_in_paths_on_standard_output() {
  stoneMap
  mv map.tmx $'m\e[2J.tmx'
  expect 0 'imported m\u001b[2J.tmx -> r\u001b]2;x\u0007.json' '^\./(r.*\.json|sheets/.*)$' -- \
    "$tiled" import $'m\e[2J.tmx' --out $'r\e]2;x\a.json'
}
case_ten_thousand_empty_layers() {
  tmx 256 256 16 16 "$(times 10000 '<layer name="l" width="256" height="256"/>')" >map.tmx
  expect 1 'visible tile layers hold more than 1048576 cells' -- "$tiled" import map.tmx --out z.json
}
case_zlib_layers_make_a_room_the_game_refuses() {
  stoneTileset
  python3 - <<'EOF' >map.tmx
import base64, struct, zlib
cells = struct.pack("<I", 1) * (256 * 256)
data = base64.b64encode(zlib.compress(cells, 9)).decode()
layers = "".join(f'<layer name="l{i}" width="256" height="256"><data encoding="base64" compression="zlib">{data}</data></layer>' for i in range(20))
print(f'<?xml version="1.0"?><map orientation="orthogonal" renderorder="right-down" width="256" height="256" tilewidth="16" tileheight="16" infinite="0"><tileset firstgid="1" source="stone.tsx"/>{layers}</map>')
EOF
  expect 1 'visible tile layers hold more than' -- "$tiled" import map.tmx --out z.json
}
case_sixteen_full_layers_pass_the_rooms_layers() {
  stoneTileset
  python3 - <<'EOF' >map.tmx
import base64, struct, zlib
data = base64.b64encode(zlib.compress(struct.pack("<I", 1) * (256 * 256), 9)).decode()
layers = "".join(f'<layer name="l{i}" width="256" height="256"><data encoding="base64" compression="zlib">{data}</data></layer>' for i in range(16))
print(f'<?xml version="1.0"?><map orientation="orthogonal" renderorder="right-down" width="256" height="256" tilewidth="16" tileheight="16" infinite="0"><tileset firstgid="1" source="stone.tsx"/>{layers}</map>')
EOF
  expect 1 'it would have 1048576 layers, more than the 65536 a room may have' -- "$tiled" import map.tmx --out z.json
}
case_twenty_layers_a_tile_refused_by_the_game() {
  stoneTileset
  tmx 20 15 16 16 "<tileset firstgid=\"1\" source=\"stone.tsx\"/>$(for i in $(seq 20); do csvLayer "l$i" 20 15 "$(csvOf 300 1)"; done)" >map.tmx
  expect 1 'the room would be refused by the game' -- "$tiled" import map.tmx --out z.json
}
case_huge_blank_png_in_eight_tilesets() {
  python3 - <<'EOF'
import struct, zlib
def chunk(kind, data): return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 16384
raw = zlib.compress(b"\0" * ((side * 4 + 1) * side), 9)
open("blank.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) + chunk(b"IDAT", raw) + chunk(b"IEND", b""))
EOF
  local sets="" i
  for i in $(seq 0 7); do
    sets+="<tileset firstgid=\"$((1 + i * 1000000))\" name=\"t$i\" tilewidth=\"16\" tileheight=\"16\"><image source=\"blank.png\" trans=\"00000$i\"/></tileset>"
  done
  tmx 2 2 16 16 "$sets$(csvLayer a 2 2 1,1000001,2000001,3000001)" >map.tmx
  expect 1 'more than the 16777216 a sheet may hold' -- "$tiled" import map.tmx --out z.json
}
case_large_tiles_on_small_cells() {
  solidPng 32 big.png
  tmx 256 256 16 16 "<tileset firstgid=\"1\" name=\"big\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"1\" columns=\"1\"><image source=\"big.png\"/></tileset>$(csvLayer a 256 256 "$(csvOf 65536 1)")$(csvLayer b 256 256 "$(csvOf 65536 1)")" >map.tmx
  expect 0 'imported map.tmx -> z.json' '^\./(z\.json|sheets/.*)$' -- "$tiled" import map.tmx --out z.json
}
case_large_tsx_of_forty_thousand_tiles_named_a_hundred_times() {
  python3 - <<'EOF'
tiles = "".join(f'<tile id="{i}"><properties><property name="p" value="v"/></properties></tile>\n' for i in range(40000))
open("many.tsx", "w").write(f'<?xml version="1.0"?><tileset name="m" tilewidth="16" tileheight="16" tilecount="40000" columns="200">\n<image source="none.png" width="3200" height="3200"/>\n{tiles}</tileset>\n')
sets = "".join(f'<tileset firstgid="{1 + i * 40000}" source="many.tsx"/>' for i in range(100))
open("map.tmx", "w").write(f'<?xml version="1.0"?><map orientation="orthogonal" renderorder="right-down" width="2" height="2" tilewidth="16" tileheight="16" infinite="0">{sets}<layer name="a" width="2" height="2"><data encoding="csv">0,0,0,0</data></layer></map>\n')
EOF
  expect 1 'tilesets describe more than 262144 tiles' -- "$tiled" import map.tmx --out z.json
}
case_three_hundred_links_to_one_large_template() {
  # Each link is a file of its own name: the budget counts them all, and stops at the third.
  python3 - <<'EOF'
import os
open("big.tx", "w").write('<?xml version="1.0"?><template><object width="16" height="16"><properties><property name="p" value="'
                          + "x" * (3 << 19) + '"/></properties></object></template>\n')
objects = ""
for i in range(300):
    os.symlink("big.tx", f"t{i}.tx")
    objects += f'<object id="{i + 1}" template="t{i}.tx" x="0" y="0"/>'
open("map.tmx", "w").write('<?xml version="1.0"?><map orientation="orthogonal" renderorder="right-down" width="2" height="2" tilewidth="16" tileheight="16" infinite="0">'
                           f'<objectgroup name="o">{objects}</objectgroup></map>\n')
EOF
  expect 1 'template "t2.tx" is not read: with it, the map'"'"'s templates would hold' -- \
    "$tiled" import map.tmx --out z.json
}
case_huge_spacing_offsets_and_object_x() {
  stoneTileset
  tmx 2 2 16 16 '<tileset firstgid="1" name="s" tilewidth="16" tileheight="16" spacing="1000000000" tilecount="4" columns="2"><image source="stone.png"/></tileset><layer name="a" width="2" height="2"><data encoding="csv">4,0,0,0</data></layer>' >map.tmx
  expect 1 'has a margin, spacing or tile offset past' -- "$tiled" import map.tmx --out z.json
}
case_object_far_away() {
  stoneTileset
  tmx 2 2 16 16 '<tileset firstgid="1" source="stone.tsx"/><objectgroup name="o"><object id="1" gid="1" x="1e30" y="16"/></objectgroup>' >map.tmx
  expect 1 'pixels away, outside any room' -- "$tiled" import map.tmx --out z.json
}
case_layer_offset_far_away() {
  stoneTileset
  tmx 2 2 16 16 "<tileset firstgid=\"1\" source=\"stone.tsx\"/><layer name=\"a\" width=\"2\" height=\"2\" offsetx=\"3e9\"><data encoding=\"csv\">1,0,0,0</data></layer>" >map.tmx
  expect 1 'pixels away, outside any room' -- "$tiled" import map.tmx --out z.json
}
case_export_of_a_sheet_spelt_many_ways() {
  python3 - <<'EOF'
import json, struct, zlib
def chunk(kind, data): return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 4096
raw = zlib.compress(b"\0" * ((side * 4 + 1) * side), 9)
open("sheet.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) + chunk(b"IDAT", raw) + chunk(b"IEND", b""))
spellings = ["./" * i + "sheet.png" for i in range(130)]
row = [{"tile": i, "sprites": [spellings[i]]} for i in range(130)]
open("room.json", "w").write(json.dumps({"size": [130, 1], "sizeTile": [1, 1], "defaultTexture": "sheet.png", "rows": [row]}))
EOF
  withAssets
  expect 0 'every tile id below the flag bits' '^\./(room\.tmx|sheet(-[0-9a-f]{8}(-[0-9]+)?)?\.tsx)$' -- bash -c '"$1" export room.json && python3 -c "
import re
ids = [int(i) for i in re.findall(r\"firstgid=.(-?[0-9]+)\", open(\"room.tmx\").read())]
assert ids and all(0 < i < 1 << 28 for i in ids), ids
print(\"every tile id below the flag bits\")"' export "$tiled"
}
case_concurrent_imports_keep_every_entry() {
  echo '{"minSize": 3, "maxSize": 4}' >config.json
  stoneMap
  expect 0 '20 entries' '^\./(config\.json|r[0-9]+\.json|sheets/.*)$' -- bash -c '
    for i in $(seq 1 20); do "$1" import map.tmx --out "r$i.json" --config config.json --kind middle >/dev/null & done
    wait
    echo "$(grep -c "\"path\"" config.json) entries"' imports "$tiled"
}
case_killed_import_leaves_no_temporary() {
  stoneMap
  echo partial >.room.json.tmp.999999999.abcdef
  expect 0 'imported map.tmx -> room.json' '^\./(room\.json|sheets/.*|\.room\.json\.tmp\..*)$' -- bash -c \
    '"$1" import map.tmx --out room.json && ! ls -a | grep -q tmp' imports "$tiled"
}
case_checker_renders_a_room_past_int() {
  withAssets
  roomFile 256 256 512 512 '[{"tile":0,"sprites":["assets/mapData/assets/floor/Flagstone.png"]}]' >big.json
  expect 2 'past the picture budget' '^\./o\.png$' -- "$check" --render o.png big.json
}
case_checker_renders_a_room_outside_a_data_folder() {
  # No shipped configuration here: the room is checked on its own, and the status says so.
  cp "$fixtures/stone.png" s.png
  printf '{"size":[2,1],"sizeTile":[16,16],"defaultTexture":"s.png","rows":[[]]}' >room.json
  expect 0 'wrote o.png (seed 1)' '^\./o\.png$' -- "$check" --render o.png --seed 1 room.json
}
case_checker_contact_sheet_of_rooms_past_int() {
  withAssets
  roomFile 256 256 512 512 '[]' >big.json
  configOf big.json >config.json
  expect 1 'past the picture budget' '^\./o\.png$' -- "$check" --render o.png config.json
}
case_checker_twenty_rooms_of_many_tiles() {
  withAssets
  local i
  for i in $(seq 1 20); do roomFile 256 256 32 32 '[]' >"r$i.json"; done
  python3 - <<'EOF' >config.json
import json
entries = [{"path": f"r{1 + (m - 1) % 20}.json", "exits": [m & 1, m >> 1 & 1, m >> 2 & 1, m >> 3 & 1], "rarety": 1} for m in range(1, 16)]
print(json.dumps({"minSize": 3, "maxSize": 4, "startRooms": entries, "middleRooms": entries, "endRooms": entries}))
EOF
  expect 1 '[RENDER]' '^\./o\.png$' -- "$check" --render o.png config.json
}
case_checker_sample_of_large_grids_as_json() {
  withAssets
  python3 - <<'EOF' >config.json
import json
room = "assets/mapData/maps/basicDungeon/middle/Hall_RL.json"
entries = [{"path": room, "exits": [m & 1, m >> 1 & 1, m >> 2 & 1, m >> 3 & 1], "rarety": 1} for m in range(1, 16)]
print(json.dumps({"minSize": 64, "maxSize": 64, "startRooms": entries, "middleRooms": entries, "endRooms": entries}))
EOF
  expect 1 '"shares"' '^$' -- "$check" --format json --sample 20000 --seed 1 config.json
}
case_checker_contact_sheet_of_one_mask_with_many_entries() {
  withAssets
  python3 - <<'EOF' >config.json
import json
room = "assets/mapData/maps/basicDungeon/middle/Hall_RL.json"
entries = [{"path": room, "exits": [0, 1, 0, 1], "rarety": 1}] * 100000
print(json.dumps({"minSize": 3, "maxSize": 4, "middleRooms": entries}))
EOF
  expect 1 'more rooms not drawn' '^\./o\.png$' -- "$check" --render o.png config.json
}
case_checker_start_room_past_the_games_byte_budget() {
  withAssets
  { roomFile 20 15 32 32 '[]'; head -c 5242880 /dev/zero | tr '\0' ' '; } >padded.json
  configOf padded.json >config.json
  expect 1 'more than the 4194304 bytes a room file may hold' -- "$check" config.json
}
case_checker_room_file_that_is_a_string() {
  withAssets
  echo '"minSize" and text after it' >room.json
  configOf room.json >config.json
  expect 1 'room file cannot be loaded: a room file must be a JSON object, not the string' -- "$check" config.json
}
case_new_room_like_a_fifo() {
  withAssets
  mkfifo like.json
  expect 2 'the room cannot be read: is a FIFO' -- "$check" --new-room n.json --doors U --like like.json
}
case_new_room_like_a_room_whose_copy_would_pass_the_byte_budget() {
  withAssets
  # 256 x 256 tiles, each written out with its shipped sheet's path: more than a room file may hold.
  roomFile 256 256 32 32 '[]' >huge.json
  expect 2 'would not load, so it is not written' -- "$check" --new-room n.json --doors URDL --like huge.json
}
case_new_room_over_a_link_and_under_a_file() {
  withAssets
  echo keep >target.json
  ln -s target.json n.json
  expect 2 'n.json already exists' -- "$check" --new-room n.json --doors U
  expect 2 'cannot make the folder target.json/rooms: Not a directory' -- "$check" --new-room target.json/rooms/n.json --doors U
}
case_new_room_refused_takes_back_the_folders_it_made() {
  withAssets
  roomFile 256 256 32 32 '[]' >huge.json
  expect 2 'would not load, so it is not written' -- "$check" --new-room new/rooms/n.json --doors URDL --like huge.json
  [ ! -e new ] || { echo "  FAIL: the folders made for the refused room are still there"; failures=$((failures + 1)); }
}
# "${limited[@]}" KIB COMMAND...: the command under a file size limit, as on a full disk: a write
# past it fails part-way.
limited=(bash -c 'ulimit -f "$0" && exec "$@"')
case_pictures_on_a_full_disk_keep_the_old_file() {
  withAssets
  head -c 3000 /dev/urandom >old.png
  expect 2 'cannot write "old.png": File too large' -- "${limited[@]}" 64 "$check" --render old.png --dungeon --seed 3
  expect 2 'cannot write "old.png": File too large' -- "${limited[@]}" 64 "$check" --render old.png --seed 3 \
    assets/mapData/maps/basicDungeon/config.json
  expect 2 'cannot write "old.png": File too large' -- "${limited[@]}" 64 "$check" --render old.png --seed 3 \
    assets/mapData/maps/basicDungeon/middle/Hall_RL.json
}
case_export_and_import_on_a_full_disk_write_nothing() {
  withAssets
  # The tilesets fit under the limit, the map does not: none of them is left.
  expect 2 'cannot write this file: File too large' -- "${limited[@]}" 4 "$tiled" export \
    assets/mapData/maps/basicDungeon/middle/Hall_RL.json --out h.tmx
  stoneTileset
  tmx 24 24 16 16 "<tileset firstgid=\"1\" source=\"stone.tsx\"/>$(csvLayer a 24 24 "$(times 288 '1,2,' | sed 's/,$//')")" >map.tmx
  echo '{"minSize": 3, "maxSize": 4}' >config.json
  # The sheets fit, the room does not: no sheet, no sheets folder, the configuration as it was.
  expect 2 'cannot write this file: File too large' -- bash -c '"$@"; status=$?; [ ! -e sheets ] || exit 3
    exit $status' import "${limited[@]}" 4 "$tiled" import map.tmx --out room.json --config config.json --kind middle
}
case_pictures_and_maps_never_replace_what_they_read() {
  withAssets
  cp assets/mapData/assets/floor/Flagstone.png sheet.png
  sed 's|assets/mapData/assets/floor/Flagstone.png|sheet.png|g' assets/mapData/maps/basicDungeon/middle/Hall_RL.json >room.json
  configOf room.json >config.json
  cp config.json config.png
  ln -s sheet.png link.png
  expect 2 'cannot write "sheet.png": this check reads it' -- "$check" --render sheet.png --dungeon --seed 3 config.json
  expect 2 'cannot write "sheet.png": this check reads it' -- "$check" --render sheet.png --seed 3 room.json
  expect 2 'cannot write "config.png": this check reads it' -- "$check" --render config.png config.png
  expect 2 'cannot write "link.png": this check reads it as "sheet.png"' -- "$check" --render link.png config.json
  expect 1 'the map would be written over "sheet.png", which this export reads' -- \
    "$tiled" export room.json --out sheet.png --force
}
case_coverage_from_another_folder_names_paths_from_the_data_root() {
  # A data root below this folder: its rooms and sheets are read from there, and the command the
  # coverage prints, pasted here, writes a room that the configuration names as the game reads it.
  mkdir -p cf/assets/mapData/maps/m cf/cfg
  ln -s "$sourceDir/assets/mapData/assets" cf/assets/mapData/assets
  cp "$sourceDir/assets/mapData/maps/basicDungeon/middle/Hall_RL.json" cf/assets/mapData/maps/m/
  echo '{"minSize": 3, "maxSize": 4, "middleRooms": [{"path": "assets/mapData/maps/m/Hall_RL.json", "exits": [0,1,0,1], "rarety": 1}]}' >cf/cfg/config.json
  expect 0 '{"path":"assets/mapData/maps/m/Start_RL.json","exits":[0,1,0,1],"rarety":1}' \
    '^\./cf/assets/mapData/maps/m/Start_RL\.json$' -- bash -c '
    command=$("$1" --coverage cf/cfg/config.json | grep "start .*mask 10 " | sed "s/^.*cairnholt_check //")
    [[ $command == *"--like $PWD/cf/assets/mapData/maps/m/Hall_RL.json"* ]] || exit 3
    written=$(eval "\"\$1\" $command" 2>&1)
    echo "$written"
    [[ $written != *"cannot be read"* ]]' coverage "$check"
}
case_coverage_commands_name_a_folder_with_a_newline_and_a_quote() {
  # Every command printed, pasted into the shell, writes its room into that very folder.
  withAssets
  local folder=$'it\'s\nnew\e[2J'
  mkdir "$folder"
  cp assets/mapData/maps/basicDungeon/middle/Hall_RL.json "$folder/"
  python3 -c 'import json, sys; print(json.dumps({"minSize": 3, "maxSize": 4, "middleRooms": [
    {"path": sys.argv[1] + "/Hall_RL.json", "exits": [0, 1, 0, 1], "rarety": 1}]}))' "$folder" >"$folder/config.json"
  expect 0 'all 43 commands wrote their rooms' '^\./it.s.+/[A-Z][a-z]+_[URDL]+\.json$' -- bash -c '
    "$1" --coverage "$2/config.json" | grep " mask " | sed "s/^.*cairnholt_check //" >commands
    while read -r command; do eval "\"\$1\" $command" >/dev/null || exit 3; done <commands
    rm commands
    [ "$(ls "$2" | grep -c _)" = 44 ] && echo "all 43 commands wrote their rooms"' coverage "$check" "$folder"
}
case_coverage_of_a_configuration_with_no_room() {
  withAssets
  echo '{"minSize": 3, "maxSize": 4, "startRooms": [], "middleRooms": [], "endRooms": []}' >config.json
  expect 1 '44 room kinds and door masks' -- "$check" --coverage config.json
}
case_checker_many_room_files() {
  withAssets
  python3 - <<'EOF'
import json, shutil
source = "assets/mapData/maps/basicDungeon/middle/Hall_RL.json"
entries = []
for i in range(1480):
    name = f"r{i}.json"
    shutil.copyfile(source, name)
    m = 1 + i % 15
    entries.append({"path": name, "exits": [m & 1, m >> 1 & 1, m >> 2 & 1, m >> 3 & 1], "rarety": 1})
json.dump({"minSize": 3, "maxSize": 4, "startRooms": entries, "middleRooms": entries, "endRooms": entries}, open("config.json", "w"))
EOF
  expect 1 'room files and' -- "$check" config.json
}

# --- Running them ---

# Paths and contents of the files here (FIFOs and devices by their kind only), a line each: a
# newline in a name is written as \n.
snapshot() {
  python3 - <<'EOF'
import hashlib, os, stat, sys
lines = []
for root, folders, files in os.walk(b"."):
    if root == b".":
        folders[:] = [f for f in folders if f != b"assets"]
    for name in files + [f for f in folders if os.path.islink(os.path.join(root, f))]:
        path = os.path.join(root, name)
        if path == b"./assets":
            continue
        mode = os.lstat(path).st_mode
        shown = path.replace(b"\n", b"\\n")
        if stat.S_ISREG(mode):
            lines.append(shown + b" " + hashlib.md5(open(path, "rb").read()).hexdigest().encode())
        elif stat.S_ISLNK(mode):
            lines.append(shown + b" l " + os.readlink(path))
        else:
            lines.append(shown + b" " + (b"p" if stat.S_ISFIFO(mode) else b"s" if stat.S_ISSOCK(mode) else b"o") + b" ")
sys.stdout.buffer.write(b"".join(line + b"\n" for line in sorted(lines)))
EOF
}

# expect <status> <text> [<writes>] -- <command...>
expect() {
  local status=$1 text=$2 writes='^$'
  shift 2
  if [ "$1" != -- ]; then writes=$1; shift; fi
  shift
  local before after got peak elapsed
  before=$(snapshot)
  # The command in a session of its own, killed whole past the limit; the largest resident size of
  # any process it started, and the time it took.
  read -r got peak elapsed < <(python3 - "$timeLimit" "$scratch/out" "$scratch/err" "$@" <<'RUN'
import os, resource, signal, subprocess, sys, time
limit, out, err, command = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
start = time.monotonic()
with open(out, "wb") as stdout, open(err, "wb") as stderr:
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr, start_new_session=True)
    try:
        status = child.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        status = "hang"
status = 128 - status if isinstance(status, int) and status < 0 else status
print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, "%.2f" % (time.monotonic() - start))
RUN
  )
  after=$(snapshot)
  local changed
  changed=$(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | cut -c3- | cut -d' ' -f1 | sort -u | grep -Ev "$writes")
  local problems=()
  [ "$got" = "$status" ] || problems+=("status $got, not $status")
  grep -qF -- "$text" "$scratch/out" "$scratch/err" || problems+=("no line with: $text")
  [ "${peak:-0}" -le "$peakBudget" ] || problems+=("peak ${peak} KiB past ${peakBudget} KiB")
  [ -z "$changed" ] || problems+=("changed: $(tr '\n' ' ' <<<"$changed")")
  printf '%-62s %4s %7s KiB %6s s  %s\n' "$currentCase" "$got" "$peak" "$elapsed" \
    "$(head -c 150 <(grep -hF -- "$text" "$scratch/out" "$scratch/err" | head -n 1))"
  if [ ${#problems[@]} -gt 0 ]; then
    failures=$((failures + 1))
    printf '  FAIL: %s\n' "${problems[@]}"
    head -c 600 "$scratch/err" | sed 's/^/  err: /'
  fi
}

for caseName in $(declare -F | awk '{print $3}' | grep '^case_' | sed 's/^case_//'); do
  if [ ${#onlyCases[@]} -gt 0 ] && [[ " ${onlyCases[*]} " != *" $caseName "* ]]; then continue; fi
  currentCase=$caseName
  folder="$scratch/$caseName"
  mkdir -p "$folder"
  (failures=0 && cd "$folder" && "case_$caseName" && exit "$failures")
  status=$?
  [ "$status" -eq 0 ] || failures=$((failures + status))
  rm -rf "$folder"
done

[ "$failures" -eq 0 ] || { echo "$failures tool cases failed"; exit 1; }
echo "all tool cases passed"
