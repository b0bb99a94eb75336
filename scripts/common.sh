# Sourced by the scripts: repository root, set-up, CMake configure.
repoRoot=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# More jobs than cores only adds memory pressure; a few keep a small machine busy.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

# runSetup [PURPOSE...]: runs scripts/setup for playing and each PURPOSE (tools, tests, web,
# package, fuzz, bench) and sets raylibPrefix to the raylib that CMake is to use.
runSetup() {
  local out
  out=$(mktemp)
  CAIRNHOLT_ENV_OUT="$out" "$repoRoot/scripts/setup" "$@"
  raylibPrefix=$(cat "$out")
  rm -f "$out"
}

# configureBuild <build folder> [extra CMake arguments...]
configureBuild() {
  local buildDir=$1
  shift
  cmake -S "$repoRoot" -B "$buildDir" -DCMAKE_PREFIX_PATH="$raylibPrefix" "$@" >"$buildDir.configure.log" 2>&1 ||
    { cat "$buildDir.configure.log" >&2; return 1; }
}

# configureRelease [tiled]: configures build/release, the Release build of scripts/run and
# scripts/screenshots. The Tiled tool's libraries come with the tools: a first configure leaves the
# tool out, and `tiled` adds it to the folder for good.
configureRelease() {
  local buildDir="$repoRoot/build/release" tiledTool=()
  if [ "${1:-}" = tiled ]; then
    tiledTool=(-DCAIRNHOLT_BUILD_TILED_TOOL=ON)
  elif [ ! -f "$buildDir/CMakeCache.txt" ]; then
    tiledTool=(-DCAIRNHOLT_BUILD_TILED_TOOL=OFF)
  fi
  mkdir -p "$repoRoot/build"
  configureBuild "$buildDir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${tiledTool[@]}"
}

# buildProgress <label> <log>: a build's output (on standard input) kept whole in <log>, and shown
# on standard error as "<label>: N%" at every tenth of the way, with its warnings and errors.
buildProgress() {
  awk -v label="$1" -v shown=-10 -v logFile="$2" '{ print > logFile }
    match($0, /^\[ *[0-9]+%\]/) {
      percent = substr($0, 2, RLENGTH - 3) + 0
      if (percent >= shown + 10) { shown = percent - percent % 10; printf "%s: %d%%\n", label, shown > "/dev/stderr" }
    }
    / (warning|error): / { print > "/dev/stderr" }
    END { close(logFile) }'
}

# buildTargets <build folder> [targets...]: builds, showing its progress (buildProgress) under the
# folder's name; the whole output is in <build folder>.build.log, whose end is shown on failure.
buildTargets() {
  local buildDir=$1
  shift
  local targetArgs=()
  [ $# -gt 0 ] && targetArgs=(--target "$@")
  cmake --build "$buildDir" -j"$jobs" "${targetArgs[@]}" 2>&1 |
    buildProgress "build: $(basename "$buildDir")" "$buildDir.build.log" ||
    { tail -n 60 "$buildDir.build.log" >&2; return 1; }
}
