#!/usr/bin/env bash
# A storm of input against the largest dungeon the programs accept: cairnholt on a 64 x 64 grid,
# driven for a while with arrow keys, the wheel, drags, Space and R, must keep running, end on
# Escape with status 0, and keep its resident memory flat: the least resident size over the last
# quarter of the run may stand only a little above the most over the first half. (Resident size
# climbs to a high-water mark set by the largest dungeon seen so far, a 64 x 64 walk building from a
# dozen rooms to a few hundred, since allocators keep freed memory for reuse; what leaks keeps
# climbing past it.) Under AddressSanitizer the quarantine of freed memory is kept small, so that
# it fills early and what is left to grow is the program's own.
# Usage: e2e_soak.sh <cairnholt> <cairnholt_fixed> <source directory holding assets/> [seconds]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2eLib.sh"

program=$1
sourceDir=$3
seconds=${4:-90}
growthLimitKiB=$((32 * 1024))
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16:thread_local_quarantine_size_kb=256"
# glibc's allocator keeps what a large dungeon freed as its own high-water mark; returning freed
# memory promptly lets the resident size follow what the program holds. (AddressSanitizer's
# allocator does not read these.)
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.trim_threshold=65536:glibc.malloc.mmap_threshold=65536:glibc.malloc.arena_max=2"

work=$(mktemp -d)
trap 'e2eCleanup; rm -rf "$work"' EXIT
cp -rs "$sourceDir/assets" "$work/assets"
config=assets/mapData/maps/basicDungeon/config.json
python3 - "$sourceDir/$config" "$work/$config" <<'PY'
import json, os, sys
config = json.load(open(sys.argv[1]))
config["minSize"] = config["maxSize"] = 64
os.remove(sys.argv[2])
json.dump(config, open(sys.argv[2], "w"))
PY

residentKiB() { awk '/^VmRSS:/ { print $2 }' "/proc/$e2eProgramPid/status" 2>/dev/null; }

# One random gust: a key, a wheel notch, a drag, or (now and then) Space or R.
gust() {
  local roll=$((RANDOM % 20))
  case $roll in
    0 | 1) e2eKey r ;;
    2) e2eKey space ;;
    3 | 4) xdotool click --window "$e2eWindow" $((4 + RANDOM % 2)) ;;
    5 | 6)
      xdotool mousemove --window "$e2eWindow" 540 360 mousedown 1
      xdotool mousemove_relative -- $((RANDOM % 200 - 100)) $((RANDOM % 200 - 100))
      sleep 0.05
      xdotool mouseup 1 mousemove --window "$e2eWindow" 540 360
      ;;
    *) e2eKey "$(printf '%s\n' Left Right Up Down | shuf -n 1)" ;;
  esac
}

e2eStart "$program" "$work"
e2eWaitFor 60 bash -c '[ "$(grep -c "^\( [0-2.] \)\{64\}$" "$1")" -ge 64 ]' _ "$e2eLog" ||
  e2eFail "no 64 x 64 layout was printed"

samples=()
start=$SECONDS
nextSample=$SECONDS
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  e2eHasEnded && e2eFail "the program ended during the storm"
  gust
  if [ "$SECONDS" -ge "$nextSample" ]; then
    samples+=("$(residentKiB)")
    nextSample=$((SECONDS + 1))
  fi
done
e2eStop
[ "$e2eExitStatus" -eq 0 ] || e2eFail "exit status $e2eExitStatus after Escape"

count=${#samples[@]}
[ "$count" -ge 8 ] || e2eFail "only $count memory samples"
quarter=$((count / 4))
early=$(printf '%s\n' "${samples[@]:0:count/2}" | sort -n | tail -n 1)
late=$(printf '%s\n' "${samples[@]:count-quarter:quarter}" | sort -n | head -n 1)
regenerations=$(e2eDumpCount)
echo "soak: samples (KiB): ${samples[*]}"
echo "soak: $count samples, $regenerations dungeons of 64 x 64; most resident over the first half $early KiB," \
  "least over the last quarter $late KiB"
[ $((late - early)) -lt "$growthLimitKiB" ] || e2eFail "resident memory grew from $early to $late KiB"
echo "soak: passed"
