#!/usr/bin/env bash
# Regenerates assets/mapData into a temporary folder and compares it with the committed copy.
# Usage: checkGenerated.sh GENERATOR COMMITTED_DIR
set -euo pipefail
generator="$1"
committed="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$generator" "$scratch/mapData" >/dev/null
# Tiled writes an author's session (open files, views) beside the data's project; it is no data.
if diff -r -x '*.tiled-session' "$scratch/mapData" "$committed"; then
  echo "generated assets match the committed ones"
else
  echo "generated assets differ from $committed: run cairnholt_artgen assets/mapData and commit" >&2
  exit 1
fi
