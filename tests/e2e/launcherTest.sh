#!/usr/bin/env bash
# The launcher template's rules on a tree of its own: which arguments it makes absolute, where it
# runs the program, and how it fails. The program is a stand-in that prints its working folder and
# its arguments, one a line.
# Usage: launcherTest.sh <packaging/launcher.in>
set -uo pipefail
template=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# makeTree <root> <launcher> <rewrite yes|no>: an installed tree (bin, libexec, share) under root.
makeTree() {
  local root=$1 launcher=$2 rewrite=$3
  mkdir -p "$root/bin" "$root/libexec/cairnholt" "$root/share/cairnholt/assets/mapData"
  sed -e "s|@LAUNCHER@|$launcher|g" -e "s|@PROGRAM@|stand_in|g" \
    -e "s|@BIN_TO_PROGRAM@|../libexec/cairnholt/stand_in|g" -e "s|@BIN_TO_DATA@|../share/cairnholt|g" \
    -e "s|@PATH_OPTIONS@|--out --render|g" -e "s|@VALUE_OPTIONS@|--seed --kind|g" \
    -e "s|@SUBCOMMANDS@|import export|g" -e "s|@REWRITE_PATHS@|$rewrite|g" \
    "$template" >"$root/bin/$launcher"
  chmod +x "$root/bin/$launcher"
  printf '#!/bin/sh\npwd\nfor argument in "$@"; do printf "%%s\\n" "$argument"; done\n' \
    >"$root/libexec/cairnholt/stand_in"
  chmod +x "$root/libexec/cairnholt/stand_in"
}

# The tree and the calling folder both have spaces in their names.
tree="$scratch/installed tree"
makeTree "$tree" tool yes
makeTree "$tree" game no
caller="$scratch/calling folder"
mkdir -p "$caller/sheets" "$caller/my"
touch "$caller/start" "$caller/room"
data="$tree/share/cairnholt"

# expect <what> <launcher> <arguments...> :: <working folder> <arguments the program sees...>
expect() {
  local what=$1 launcher=$2
  shift 2
  local given=() wanted=()
  while [ $# -gt 0 ] && [ "$1" != "::" ]; do given+=("$1"); shift; done
  shift
  wanted=("$@")
  local got
  got=$(cd "$caller" && "$tree/bin/$launcher" "${given[@]}" 2>&1)
  if [ "$got" != "$(printf '%s\n' "${wanted[@]}")" ]; then
    echo "FAIL: $what: $launcher ${given[*]}"
    echo "  expected: $(printf '[%s] ' "${wanted[@]}")"
    echo "  got:      $(tr "\n" "|" <<<"$got")"
    failures=$((failures + 1))
  fi
}

c=$caller
expect "a file name with an extension" tool config.json :: "$data" "$c/config.json"
expect "a path with a folder" tool my/config.json ../up.json :: "$data" "$c/my/config.json" "$c/../up.json"
expect "a name with a space" tool "my room.json" :: "$data" "$c/my room.json"
expect "an absolute path" tool /etc/passwd.json :: "$data" /etc/passwd.json
expect "a name that exists in the calling folder" tool room sheets :: "$data" "$c/room" "$c/sheets"
expect "a word that names nothing" tool thing 12 :: "$data" thing 12
expect "a path option's value" tool --out out --render=shot :: "$data" --out "$c/out" "--render=$c/shot"
expect "a value option's value, even a file's name" tool --seed 5.json --kind start --kind=start.json \
  :: "$data" --seed 5.json --kind start --kind=start.json
expect "a subcommand" tool import map.tmx --out rooms/a.json :: "$data" import "$c/map.tmx" --out "$c/rooms/a.json"
expect "a path ending in a newline keeps it" tool $'my/a.json\n' --out=$'b\n\n' x.json \
  :: "$data" "$c/my/a.json"$'\n' "--out=$c/b"$'\n\n' "$c/x.json"
expect "a flag and standard input" tool --neighbours - a.json :: "$data" --neighbours - "$c/a.json"
expect "operands after --" tool -- -odd.json plain export :: "$data" -- "$c/-odd.json" "$c/plain" export
expect "the games pass every argument unchanged" game config.json --out x :: "$data" config.json --out x
expect "no arguments at all" game :: "$data"

# Another data folder by the environment, relative to the calling folder.
mkdir -p "$caller/mine/assets/mapData"
got=$(cd "$caller" && CAIRNHOLT_DATA_ROOT=mine "$tree/bin/game")
[ "$got" = "$caller/mine" ] || { echo "FAIL: CAIRNHOLT_DATA_ROOT=mine ran in $got"; failures=$((failures + 1)); }

# Through a symbolic link from another folder, as from ~/bin or /usr/local/bin.
mkdir -p "$scratch/links"
ln -s "$tree/bin/tool" "$scratch/links/tool"
got=$(cd "$caller" && "$scratch/links/tool" a.json)
[ "$got" = "$(printf '%s\n' "$data" "$caller/a.json")" ] ||
  { echo "FAIL: through a link: $got"; failures=$((failures + 1)); }

# The program is called by the name the launcher was called by (a link's own name included), so
# that its messages name the command the user typed. Here the program is bash, which tells its
# argv[0] as $0.
named="$scratch/named tree"
makeTree "$named" cairnholt-game no
ln -sf "$(command -v bash)" "$named/libexec/cairnholt/stand_in"
ln -s "$named/bin/cairnholt-game" "$scratch/links/my-game"
for launcher in "$named/bin/cairnholt-game" "$scratch/links/my-game"; do
  got=$(cd "$caller" && "$launcher" -c 'printf "%s\n" "$0"')
  [ "$got" = "${launcher##*/}" ] ||
    { echo "FAIL: ${launcher##*/} runs its program as '$got'"; failures=$((failures + 1)); }
done

# Failures: no data folder, no program. Each names what is missing and exits with status 2.
expectFailure() {
  local what=$1 pattern=$2
  shift 2
  local output status
  output=$(cd "$caller" && "$@" 2>&1)
  status=$?
  if [ "$status" -ne 2 ] || ! grep -q -- "$pattern" <<<"$output"; then
    echo "FAIL: $what: status $status, output: $output"
    failures=$((failures + 1))
  fi
}
expectFailure "a data folder without assets/mapData" "no assets/mapData in the data folder $caller/sheets" \
  env CAIRNHOLT_DATA_ROOT=sheets "$tree/bin/tool"
rm "$tree/libexec/cairnholt/stand_in"
expectFailure "a missing program" "the program .*stand_in is missing" "$tree/bin/tool"

[ "$failures" -eq 0 ] || { echo "$failures launcher cases failed"; exit 1; }
echo "all launcher cases passed"
