#!/usr/bin/env bash
# Both games where no window can be shown: DISPLAY unset, a display that does not exist, the X11
# driver asked for with no display. Each ends at once with status 1
# and one line on standard error saying why and what to try, and writes nothing on standard output.
# The off-screen driver, asked for by name, still runs the game, which then says that F1 shows the help.
# Usage: noDisplayTest.sh <cairnholt> <cairnholt_fixed> <source directory holding assets/>
set -uo pipefail
here=$(dirname "$0")
source "$here/e2eLib.sh"
mainProgram=$1
fixedProgram=$2
sourceDir=$3
work=$(mktemp -d)
running=""
cleanup() {
  [ -n "$running" ] && kill -9 "$running" 2>/dev/null && wait "$running" 2>/dev/null
  e2eCleanup
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for stream in out err; do
    [ -f "$work/$stream" ] && { echo "--- standard $stream ---" >&2; head -n 20 "$work/$stream" >&2; }
  done
  exit 1
}

# An X display number that no server holds. (An X server without GLX is left out: where SDL finds
# an OpenGL window another way, through EGL, the game runs there, and which way it takes varied
# from run to run on a busy machine.)
absent=90
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done

# refused <program> <what> <reason> <stdout may hold the log: yes|no> <command...>: the program, run
# by the command (env with its arguments, say), ends within 30 s (it takes milliseconds) with status 1
# and one line naming the reason and xvfb-run.
refused() {
  local program=$1 what=$2 reason=$3 logAllowed=$4 name status lines
  shift 4
  name=$(basename "$program")
  (cd "$sourceDir" && timeout 30 "$@" "$program" --seed 7) \
    >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [ "$status" != 124 ] || fail "$name, $what: still running after 30 s"
  [ "$status" = 1 ] || fail "$name, $what: exit status $status, not 1"
  lines=$(wc -l <"$work/err")
  [ "$lines" = 1 ] || fail "$name, $what: $lines lines on standard error, not 1"
  grep -qF "$name: no window can be shown: $reason" "$work/err" || fail "$name, $what: the line does not say $reason"
  grep -q "^$name: no window can be shown: .*; play in a desktop session, or on a virtual display: xvfb-run -a $name\$" \
    "$work/err" || fail "$name, $what: the line does not say why and what to try"
  if [ "$logAllowed" = no ]; then
    [ ! -s "$work/out" ] || fail "$name, $what: standard output is not empty"
  fi
  echo "ok: $name, $what: $(cat "$work/err")"
}

noWayland=(env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET)
for program in "$mainProgram" "$fixedProgram"; do
  refused "$program" "DISPLAY unset" "DISPLAY is not set" no "${noWayland[@]}" -u DISPLAY
  refused "$program" "no such display" "the display \":$absent\" cannot be reached" no "${noWayland[@]}" \
    DISPLAY=":$absent"
  refused "$program" "SDL_VIDEODRIVER=x11 and no display" "DISPLAY is not set" no "${noWayland[@]}" -u DISPLAY \
    SDL_VIDEODRIVER=x11
  refused "$program" "SDL_VIDEODRIVER=x11 and no such display" "the display \":$absent\" cannot be reached" no \
    "${noWayland[@]}" DISPLAY=":$absent" SDL_VIDEODRIVER=x11
done

# Asked for by name, the off-screen driver runs the game unseen: it builds its dungeon and goes on.
(cd "$sourceDir" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "$mainProgram" --seed 7) \
  >"$work/out" 2>"$work/err" </dev/null &
running=$!
for _ in $(seq 1 300); do
  grep -q 'LOAD MAP' "$work/out" && break
  kill -0 "$running" 2>/dev/null || fail "with SDL_VIDEODRIVER=offscreen the game ended"
  sleep 0.2
done
grep -q 'LOAD MAP' "$work/out" || fail "with SDL_VIDEODRIVER=offscreen no room was loaded within 60 s"
kill -0 "$running" 2>/dev/null || fail "with SDL_VIDEODRIVER=offscreen the game ended"
! grep -q 'no window can be shown' "$work/err" || fail "the off-screen driver asked for by name was refused"

# Where the window shows, the game says on standard error, and only there, that F1 shows the help;
# so does --help.
grep -qx "$(basename "$mainProgram"): press F1 in the game for its controls and the dungeon's seed" "$work/err" ||
  fail "no line on standard error says that F1 shows the help"
! grep -q 'F1' "$work/out" || fail "the F1 line went to standard output"
for program in "$mainProgram" "$fixedProgram"; do
  "$program" --help | grep -q "^In the game, F1 shows its controls" || fail "$(basename "$program") --help does not name F1"
done
echo "PASS: no display, one line and status 1; the off-screen driver by name"
