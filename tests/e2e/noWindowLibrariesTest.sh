#!/usr/bin/env bash
# The authoring tools open no window: none of the programs given needs, directly or through the
# libraries it loads, a windowing, GL or sound library (SDL2, X11 and xcb, Wayland, GL and EGL,
# PulseAudio, ALSA). Lists each such library a program loads, with the one that needs it.
# Usage: noWindowLibrariesTest.sh <program>...
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: $0 <program>..." >&2; exit 2; }
forbidden='^lib(SDL2|X11|Xext|Xrandr|Xi|Xcursor|Xinerama|Xfixes|Xrender|xcb|wayland-[a-z]+|GL|GLX|GLdispatch|OpenGL|EGL|pulse|asound)[-.]'
status=0
for program in "$@"; do
  [ -x "$program" ] || { echo "FAIL: $program is not a program" >&2; status=1; continue; }
  # What the program names itself, then what anything it loads names (ldd resolves the closure).
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  loaded=$(ldd "$program" | awk '{print $1}')
  found=0
  for library in $(printf '%s\n' $needed $loaded | sort -u); do
    if grep -Eq "$forbidden" <<<"$library"; then
      echo "FAIL: $(basename "$program") loads $library" >&2
      found=1
    fi
  done
  if [ "$found" -eq 0 ]; then
    echo "$(basename "$program"): no window, GL or sound library among $(wc -w <<<"$loaded") loaded"
  else
    status=1
  fi
done
exit "$status"
