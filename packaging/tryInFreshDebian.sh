#!/usr/bin/env bash
# Installs a Cairnholt .deb on a Debian 12 root that has never seen the project (debootstrap'd into
# a scratch folder, so nothing of the build machine's libraries or caches is reachable), then runs
# there what a user runs: the checker from their home folder, on the installed data and on a
# configuration of their own, and both games by their menu entries' commands, on an X server of
# this machine whose socket is shared into the root. Needs root, debootstrap, Xvfb, xdotool and
# ImageMagick here, and Debian's package archive. Takes about a minute; not part of the suite.
# Usage: packaging/tryInFreshDebian.sh <cairnholt_VERSION_amd64.deb> [root folder to reuse]
set -euo pipefail
deb=$(readlink -f "$1")
root=${2:-$(mktemp -d)/bookworm}
display=:$((90 + RANDOM % 400))
say() { printf 'fresh: %s\n' "$*"; }
fail() { say "FAIL: $*"; exit 1; }

for tool in debootstrap Xvfb xdotool import; do
  command -v "$tool" >/dev/null || fail "needs $tool (apt-get install debootstrap xvfb xdotool imagemagick)"
done
[ "$(id -u)" -eq 0 ] || fail "needs root, for debootstrap and chroot"

if [ ! -x "$root/bin/bash" ]; then
  say "debootstrapping Debian 12 into $root"
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian/ >"$root.debootstrap.log" 2>&1 ||
    { tail -n 20 "$root.debootstrap.log"; fail "debootstrap failed"; }
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

xvfbPid=""
cleanUp() {
  mountpoint -q "$root/tmp/.X11-unix" && umount "$root/tmp/.X11-unix"
  mountpoint -q "$root/proc" && umount "$root/proc"
  [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
  return 0
}
trap cleanUp EXIT
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"

# inRoot <command>: a login shell of a user in the fresh root, with nothing of this environment.
inRoot() {
  chroot "$root" /usr/bin/env -i HOME=/root DISPLAY="$display" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -lc "$1"
}

say "dpkg -i $(basename "$deb"), then apt-get -f install for its dependencies"
cp "$deb" "$root/tmp/cairnholt.deb"
inRoot "dpkg -i /tmp/cairnholt.deb >/dev/null 2>&1 || true
  apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get -f install -y -q >/tmp/apt.log 2>&1 ||
    { tail -n 20 /tmp/apt.log; exit 1; }
  dpkg -s cairnholt | grep -q 'Status: install ok installed'" || fail "the package did not install"

say "cairnholt-check from the home folder"
inRoot "cd && cairnholt-check >/tmp/check.log" || { inRoot "cat /tmp/check.log"; fail "the checker failed"; }
inRoot "mkdir -p ~/rooms && cp /usr/share/cairnholt/assets/mapData/maps/basicDungeon/config.json ~/rooms/mine.json &&
  cd ~/rooms && cairnholt-check mine.json | tail -n 1" || fail "the checker failed on ~/rooms/mine.json"

Xvfb "$display" -noreset -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfbPid=$!
mkdir -p "$root/tmp/.X11-unix"
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.2; done
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

for entry in cairnholt cairnholt-fixed; do
  command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$entry.desktop")
  say "$entry: the menu entry's command '$command' from the home folder"
  inRoot "cd && exec $command" >"$root.$entry.log" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(DISPLAY=$display xdotool search --name '^Cairnholt$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || fail "$entry opened no window"
  sleep 2
  shot="$root.$entry.png"
  DISPLAY=$display import -window "$window" "$shot"
  box=$(convert "$shot" -crop 1080x660+0+60 +repage -fuzz 1% -format '%@' info:)
  DISPLAY=$display xdotool mousemove --window "$window" 540 360 keydown Escape
  sleep 0.15
  DISPLAY=$display xdotool keyup Escape
  status=0
  wait "$pid" || status=$?
  say "$entry drew $box (a room is 640x480+220+60), ended with status $status; picture in $shot"
  [ "$box" = 640x480+220+60 ] && [ "$status" -eq 0 ] || fail "$entry did not show its start room and end cleanly"
done
say "the package works on a fresh Debian 12 root ($root)"
