#!/usr/bin/env bash
# The scripts' own lines go to standard error: scripts/run leaves standard output to the program it
# runs (`scripts/run check --format json` is read by editors as JSON). The set-up is what every
# script runs first; here it finds everything installed and only says so. Its --list installs nothing,
# and scripts/web names a port in use before it builds.
# Usage: scriptOutputTest.sh <repository root>
set -uo pipefail
root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

CAIRNHOLT_ENV_OUT="$scratch/prefix" "$root/scripts/setup" >"$scratch/out" 2>"$scratch/err" ||
  { cat "$scratch/out" "$scratch/err"; echo "FAIL: scripts/setup failed"; exit 1; }
if [ -s "$scratch/out" ]; then
  echo "FAIL: scripts/setup wrote on standard output:"
  cat "$scratch/out"
  exit 1
fi
grep -q '^setup: ' "$scratch/err" || { echo "FAIL: scripts/setup said nothing on standard error"; exit 1; }
[ -s "$scratch/prefix" ] || { echo "FAIL: scripts/setup named no raylib prefix"; exit 1; }
echo "the set-up's lines are on standard error"

# --list names packages, one a line on standard output, and installs nothing: with an apt-get and a
# sudo that fail on any call in front of the PATH, it still answers. An unknown purpose is refused.
mkdir -p "$scratch/bin"
for tool in apt-get sudo dpkg; do printf '#!/bin/sh\necho "%s was called" >&2\nexit 1\n' "$tool" >"$scratch/bin/$tool"; done
chmod +x "$scratch"/bin/*
for purpose in "" tools tests web package fuzz bench screenshots; do
  PATH="$scratch/bin:$PATH" "$root/scripts/setup" --list $purpose >"$scratch/list" 2>"$scratch/err" ||
    { cat "$scratch/err"; echo "FAIL: scripts/setup --list $purpose failed"; exit 1; }
  [ -s "$scratch/err" ] && { cat "$scratch/err"; echo "FAIL: scripts/setup --list $purpose wrote on standard error"; exit 1; }
  [ -s "$scratch/list" ] && ! grep -vqE '^[a-z0-9][a-z0-9.+-]+$' "$scratch/list" ||
    { cat "$scratch/list"; echo "FAIL: scripts/setup --list $purpose printed something else than package names"; exit 1; }
done
grep -qx g++ < <("$root/scripts/setup" --list) || { echo "FAIL: playing's list lacks the compiler"; exit 1; }
grep -qx tiled < <("$root/scripts/setup" --list) && { echo "FAIL: playing's list holds Tiled"; exit 1; }
"$root/scripts/setup" --list nonsense >/dev/null 2>&1
[ $? -eq 2 ] || { echo "FAIL: scripts/setup --list nonsense did not end with status 2"; exit 1; }
echo "scripts/setup --list names packages and installs nothing"

# A port another server holds is refused before the web build, with a line naming it.
python3 -c 'import socket, sys, time
server = socket.socket(); server.bind(("127.0.0.1", 0)); server.listen()
print(server.getsockname()[1], flush=True); time.sleep(60)' >"$scratch/port" &
holder=$!
for _ in $(seq 50); do [ -s "$scratch/port" ] && break; sleep 0.1; done
port=$(cat "$scratch/port")
"$root/scripts/web" --serve "$port" >"$scratch/out" 2>"$scratch/err"
status=$?
kill "$holder" 2>/dev/null
[ "$status" -eq 2 ] && grep -q "port $port on 127.0.0.1 is in use" "$scratch/err" ||
  { cat "$scratch/out" "$scratch/err"; echo "FAIL: scripts/web --serve on a port in use did not say so (status $status)"; exit 1; }
grep -q "building" "$scratch/err" && { echo "FAIL: scripts/web built before refusing the port"; exit 1; }
echo "scripts/web names a port in use before it builds"
