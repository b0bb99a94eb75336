# Sourced by scripts/setup and scripts/web: the one raylib version that the desktop and the web
# builds use, where they cache it, and how its source is fetched.
#
# To move to a newer raylib: set raylibVersion below to the upstream version of Debian's newer
# source package (`apt-cache showsrc raylib` with unstable's deb-src, or tracker.debian.org), run
# scripts/test and scripts/web; both build the new version once into a cache folder of its own,
# and the old folders in the cache can be removed.
raylibVersion=6.0
raylibCacheRoot="${XDG_CACHE_HOME:-$HOME/.cache}/cairnholt"

# fetchRaylibSource <work folder>: downloads Debian's raylib source package (from unstable, on the
# archive the system already uses) into <work folder> and unpacks it to <work folder>/src/raylib,
# refusing it unless it holds raylib $raylibVersion. The system's own apt sources and lists are
# never touched: a private apt configuration holds only the deb-src entry.
fetchRaylibSource() {
  local work=$1 archive dsc version header
  archive=$(apt-get indextargets --format '$(REPO_URI) $(ORIGIN)' 2>/dev/null |
    awk '$2 == "Debian" && $1 !~ /security/ { print $1; exit }')
  [ -n "$archive" ] || { echo "raylib: cannot find the system's Debian archive in apt's sources" >&2; return 1; }
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
  cat >"$work/apt/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive sid main
SOURCES
  local aptOptions=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o "APT::Sandbox::User=root")
  apt-get "${aptOptions[@]}" update -q >/dev/null
  (cd "$work/src" && apt-get "${aptOptions[@]}" source --download-only raylib >/dev/null)
  dsc=$(ls "$work/src"/raylib_*.dsc | head -n 1)
  # 6.0+ds-2 and 1:6.0-1 both hold upstream 6.0.
  version=$(basename "$dsc" .dsc | sed -e 's/^raylib_//' -e 's/-[^-]*$//' -e 's/^[0-9]*://' -e 's/+.*//')
  if [ "$version" != "$raylibVersion" ]; then
    echo "raylib: Debian's source package now holds raylib $version, but the build is pinned to" \
      "$raylibVersion (scripts/raylib.sh says how to move on)" >&2
    return 1
  fi
  (cd "$work/src" && dpkg-source --no-check -x "$dsc" raylib >/dev/null)
  header=$(sed -n 's/^#define RAYLIB_VERSION  *"\(.*\)"$/\1/p' "$work/src/raylib/src/raylib.h")
  if [ "$header" != "$raylibVersion" ]; then
    echo "raylib: the source package's raylib.h says version '$header', not $raylibVersion" >&2
    return 1
  fi
}
