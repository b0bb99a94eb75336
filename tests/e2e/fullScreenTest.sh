#!/usr/bin/env bash
# Full screen and a resized window under a window manager (openbox), on both games: the room stays
# centred in whatever the window shows; back at 1080 x 720 every pixel is as before.
# Runs on an X server of its own with a 1920 x 1080 screen; the window manager gets a home and XDG
# folders of the test's own.
# Usage: fullScreenTest.sh <cairnholt> <cairnholt_fixed> <source directory holding assets/>
set -uo pipefail
here=$(dirname "$0")
source "$here/e2eLib.sh"
mainProgram=$1
fixedProgram=$2
sourceDir=$3
command -v openbox >/dev/null || e2eFail "openbox is not installed (scripts/setup installs it)"
work=$(mktemp -d)
windowManager=""
trap '[ -n "$windowManager" ] && kill "$windowManager" 2>/dev/null; e2eCleanup; rm -rf "$work"' EXIT
e2eOwnServer -noreset -screen 0 1920x1080x24 || e2eFail "no X server with a 1920 x 1080 screen could be started"
export DISPLAY=$e2eServerDisplay
unset XAUTHORITY WAYLAND_DISPLAY

mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/runtime" \
  openbox >"$work/openbox.log" 2>&1 &
windowManager=$!
managing() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
e2eWaitFor 20 managing || e2eFail "openbox did not start managing the screen"

# Every room of the shipped data is 640 x 480 pixels.
roomW=640 roomH=480

windowSizeIs() { [ "$(xwininfo -id "$e2eWindow" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')" = "$1x$2" ]; }

# centredIn <name> <width> <height>: the window is that size and shows one room at its centre,
# and nothing else below the frame read-out (the rows from 60 on).
centredIn() {
  local shot box
  windowSizeIs "$2" "$3" || return 1
  shot=$(e2eCapture "$1") || return 1
  convert "$shot" -crop "$2x$(($3 - 60))+0+60" +repage "$e2eShots/$1.body.png"
  box=$(convert "$e2eShots/$1.body.png" -fuzz 1% -format '%@' info: 2>/dev/null)
  [ "$box" = "${roomW}x${roomH}+$((($2 - roomW) / 2))+$((($3 - roomH) / 2 - 60))" ]
}

for program in "$mainProgram" "$fixedProgram"; do
  name=$(basename "$program")
  echo "step: $name opens 1080 x 720 with the start room centred"
  e2eStart "$program" "$sourceDir" --seed 42
  xdotool windowactivate --sync "$e2eWindow" 2>/dev/null
  e2eWaitFor 30 centredIn start 1080 720 || e2eFail "$name: the start room is not centred in the window"

  echo "step: $name: F11 fills the 1920 x 1080 screen with the room at its centre"
  e2eKey F11
  e2eWaitFor 20 centredIn full 1920 1080 || e2eFail "$name: in full screen the room is not centred"

  echo "step: $name: F11 again gives back the window, pixel for pixel as before"
  e2eKey F11
  e2eWaitFor 20 centredIn back 1080 720 || e2eFail "$name: back from full screen the room is not centred"
  [ "$(e2eDifferingPixels "$e2eShots/start.body.png" "$e2eShots/back.body.png")" = 0 ] ||
    e2eFail "$name: back from full screen the window shows other pixels than before"

  echo "step: $name: a window resized to 1280 x 800 keeps the room centred"
  xdotool windowmove "$e2eWindow" 0 0 windowsize "$e2eWindow" 1280 800
  e2eWaitFor 20 centredIn resized 1280 800 || e2eFail "$name: in a 1280 x 800 window the room is not centred"
  e2eStop
  [ "$e2eExitStatus" = 0 ] || e2eFail "$name: exit status $e2eExitStatus"
done
echo "PASS: full screen and resized windows keep the room centred"
