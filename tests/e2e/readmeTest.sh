#!/usr/bin/env bash
# The README's walk-through as a reader pastes it: every code block marked `<!-- walkthrough -->`,
# in order, run by bash from a scratch folder laid out as the repository root (its data and Tiled
# extension linked in), with a home and a temporary folder of its own (Tiled leaves a lock file in
# the latter). scripts/run there runs the built tools, so that the
# test takes seconds; any command of a block that fails fails the test, naming the block.
# Usage: readmeTest.sh <repository root> <cairnholt_check> <cairnholt_tiled>
set -uo pipefail
root=$(cd "$1" && pwd)
check=$(realpath "$2")
tiledTool=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/repo/scripts" "$scratch/home" "$scratch/runtime" "$scratch/tmp"
chmod 700 "$scratch/runtime"
ln -s "$root/assets" "$scratch/repo/assets"
ln -s "$root/tiled" "$scratch/repo/tiled"
cat >"$scratch/repo/scripts/run" <<RUN
#!/bin/sh
case "\$1" in
  check) shift; exec "$check" "\$@" ;;
  tiled) shift; exec "$tiledTool" "\$@" ;;
  *) echo "the walk-through runs scripts/run check and scripts/run tiled only, not '\$1'" >&2; exit 2 ;;
esac
RUN
chmod +x "$scratch/repo/scripts/run"

# The marked blocks, each into a file of its own.
awk -v out="$scratch/block" '
  /^<!-- walkthrough -->$/ { marked = 1; next }
  marked && /^```/ { marked = 0; inside = 1; n++; next }
  inside && /^```$/ { inside = 0; close(out n); next }
  inside { print > (out n) }
  !/^[[:space:]]*$/ { marked = 0 }' "$root/README.md"
blocks=("$scratch"/block*)
[ -f "${blocks[0]}" ] || { echo "FAIL: the README marks no walk-through block"; exit 1; }

count=0
for index in $(seq 1 ${#blocks[@]}); do
  block="$scratch/block$index"
  count=$((count + 1))
  (cd "$scratch/repo" && env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_CACHE_HOME="$scratch/home/.cache" XDG_DATA_HOME="$scratch/home/.local/share" \
    XDG_STATE_HOME="$scratch/home/.local/state" XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp" \
    bash -euo pipefail "$block") >"$scratch/log" 2>&1 </dev/null || {
    echo "FAIL: walk-through block $index of the README failed:"
    sed 's/^/  | /' "$block"
    sed 's/^/  > /' "$scratch/log" | tail -n 30
    exit 1
  }
done
echo "the README's $count walk-through blocks run as written"
