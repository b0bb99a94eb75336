#!/usr/bin/env bash
# The scripts' own lines go to standard error: scripts/run leaves standard output to the program it
# runs (`scripts/run check --format json` is read by editors as JSON). The set-up is what every
# script runs first; here it finds everything installed and only says so.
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
