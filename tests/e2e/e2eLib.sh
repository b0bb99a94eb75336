# Helpers for driving the real programs under an X server (DISPLAY must be set): start a program,
# wait on conditions with time-outs, send keys and mouse input with xdotool, capture its window and
# measure what it shows. Sourced by the end-to-end scripts; every wait polls, none sleeps blindly.

e2eProgramPid=""
e2eWindow=""
e2eLog=""
e2eShots=""

e2eFail() {
  echo "FAIL: $*" >&2
  if [ -n "$e2eLog" ] && [ -f "$e2eLog" ]; then
    echo "--- last lines of the program's output ---" >&2
    tail -n 30 "$e2eLog" | sed 's/\x1b\[[0-9;]*m//g' >&2
  fi
  exit 1
}

# Kills a program (and an X server of the script's own) still running when the script ends,
# whatever the way it ends.
e2eCleanup() {
  if [ -n "$e2eProgramPid" ] && kill -0 "$e2eProgramPid" 2>/dev/null; then
    kill -9 "$e2eProgramPid" 2>/dev/null
    wait "$e2eProgramPid" 2>/dev/null
  fi
  if [ -n "${e2eServerPid:-}" ]; then
    kill "$e2eServerPid" 2>/dev/null
    wait "$e2eServerPid" 2>/dev/null
    e2eServerPid=""
  fi
  [ -n "$e2eShots" ] && rm -rf "$e2eShots"
  e2eShots=""
  return 0
}
trap e2eCleanup EXIT

# e2eOwnServer <Xvfb arguments...>: starts an X server of the script's own on a display number
# the server picks itself (so that servers started at the same time never race for one), and sets
# e2eServerDisplay to that display (":N") once the server is ready. (Not in a command substitution:
# the server must be this shell's child.)
e2eOwnServer() {
  local numberFile
  numberFile=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$numberFile" >/dev/null 2>&1 &
  e2eServerPid=$!
  local deadline=$((SECONDS + 30))
  until [ -s "$numberFile" ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$e2eServerPid" 2>/dev/null; then
      rm -f "$numberFile"
      return 1
    fi
    sleep 0.1
  done
  e2eServerDisplay=":$(tr -d '[:space:]' <"$numberFile")"
  rm -f "$numberFile"
}

# e2eWaitFor <seconds> <command...>: runs the command every 0.2 s until it succeeds.
e2eWaitFor() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# e2eStart <program> <working directory> [arguments...]: starts the program with its output (both
# streams) in a log file and waits for its window.
e2eStart() {
  local program=$1 workDir=$2
  shift 2
  [ -n "$e2eShots" ] && [ -d "$e2eShots" ] || e2eShots=$(mktemp -d)
  e2eLog="$e2eShots/console.log"
  (cd "$workDir" && exec "$program" "$@") >"$e2eLog" 2>&1 </dev/null &
  e2eProgramPid=$!
  e2eWaitFor 60 e2eFindWindow || e2eFail "no window titled Cairnholt appeared within 60 s"
  # Without a window manager the keyboard follows the pointer: keep the pointer inside the window.
  xdotool mousemove --window "$e2eWindow" 540 360
}

e2eFindWindow() {
  kill -0 "$e2eProgramPid" 2>/dev/null || e2eFail "the program ended before its window appeared"
  e2eWindow=$(xdotool search --pid "$e2eProgramPid" --name '^Cairnholt$' 2>/dev/null | head -n 1)
  [ -n "$e2eWindow" ]
}

# The console output without its colour escapes.
e2eConsole() { sed 's/\x1b\[[0-9;]*m//g' "$e2eLog"; }

# e2eKey <key name>: a press held long enough for the program to see it in one of its frames.
e2eKey() {
  xdotool mousemove --window "$e2eWindow" 540 360
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}

# e2eWheel <up|down>: one wheel notch over the window.
e2eWheel() {
  local button=4
  [ "$1" = down ] && button=5
  xdotool mousemove --window "$e2eWindow" 540 360 click "$button"
}

# e2eDrag <dx> [dy]: drags with the left button from the window's centre by (dx, dy) pixels, in
# small steps.
e2eDrag() {
  local dx=$1 dy=${2:-0} x=540 y=360 i
  xdotool mousemove --window "$e2eWindow" "$x" "$y" mousedown 1
  for i in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.05
    xdotool mousemove --window "$e2eWindow" $((x + dx * i / 10)) $((y + dy * i / 10))
  done
  sleep 0.2
  xdotool mouseup 1
  xdotool mousemove --window "$e2eWindow" 540 360
}

# e2eCapture <name>: captures the window into $e2eShots/<name>.png and prints that path.
e2eCapture() {
  local shot="$e2eShots/$1.png"
  import -window "$e2eWindow" "$shot" 2>/dev/null || return 1
  printf '%s\n' "$shot"
}

# e2eDrawnBox <png>: the bounding box "WxH+X+Y" of everything drawn below the frame read-out
# (rows from 60 on, so the box's Y counts from there), or nothing when only black is left.
e2eDrawnBox() {
  convert "$1" -crop 1080x660+0+60 +repage -fuzz 1% -format '%@' info: 2>/dev/null
}

# e2eDifferingPixels <png> <png>: how many pixels differ between two captures.
e2eDifferingPixels() {
  compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

# e2eBoxIs <png> <w> <h> <x> <y> [tolerance]: the drawn box matches within the tolerance in pixels.
e2eBoxIs() {
  local box w h x y tolerance=${6:-1}
  box=$(e2eDrawnBox "$1")
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || return 1
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  within "$w" "$2" "$tolerance" && within "$h" "$3" "$tolerance" &&
    within "$x" "$4" "$tolerance" && within "$y" "$5" "$tolerance"
}

within() {
  local difference=$(($1 - $2))
  [ "${difference#-}" -le "$3" ]
}

# e2eWindowClass: the window's WM_CLASS as "instance class".
e2eWindowClass() {
  xprop -id "$e2eWindow" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\1 \2/p'
}

# e2eWindowIconIs <png>: the window's icon (_NET_WM_ICON) is the picture of the PNG, pixel for
# pixel; a pixel of alpha 0 matches any colour.
e2eWindowIconIs() {
  local size
  size=$(identify -format '%w %h' "$1" 2>/dev/null) || return 1
  python3 - "$size" <(xprop -id "$e2eWindow" -notype 32c _NET_WM_ICON) <(convert "$1" -depth 8 RGBA:-) <<'PYTHON'
import sys
width, height = map(int, sys.argv[1].split())
text = open(sys.argv[2]).read()
if "=" not in text:
    sys.exit("the window has no icon")
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
if values[:2] != [width, height]:
    sys.exit(f"the window's first icon is {values[:2]}, not {width} x {height}")
shown = values[2:2 + width * height]
rgba = open(sys.argv[3], "rb").read()
wanted = [(rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2] for i in range(0, len(rgba), 4)]
differing = sum(1 for a, b in zip(shown, wanted) if a != b and (a >> 24 or b >> 24))
if len(shown) != len(wanted) or differing:
    sys.exit(f"{differing} pixels of the window's icon differ from the picture")
PYTHON
}

# The layout dumps printed so far: each is a block of lines of three-character cells.
# e2eDumpCount prints how many there are; e2eLastDump prints the last one.
e2eDumpCount() {
  e2eConsole | awk '/^( [0-2.] )+$/ { if (!inDump) count++; inDump = 1; next } { inDump = 0 }
    END { print count + 0 }'
}

e2eLastDump() {
  e2eConsole | awk '/^( [0-2.] )+$/ { if (!inDump) dump = ""; dump = dump $0 "\n"; inDump = 1; next }
    { inDump = 0 } END { printf "%s", dump }'
}

# e2eStop: Escape, then the program must end by itself; its exit status goes to e2eExitStatus.
# (Not in a command substitution: only this shell can wait for its own child.)
e2eStop() {
  e2eKey Escape
  e2eWaitFor 30 e2eHasEnded || e2eFail "the program did not end within 30 s of Escape"
  wait "$e2eProgramPid"
  e2eExitStatus=$?
  e2eProgramPid=""
}

# A program that has ended but is not yet reaped shows as a zombie ("Z") until the wait.
e2eHasEnded() { ! kill -0 "$e2eProgramPid" 2>/dev/null || [[ "$(ps -o stat= -p "$e2eProgramPid")" == Z* ]]; }
