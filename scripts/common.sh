# Sourced by scripts/run, scripts/test and scripts/bench: repository root, set-up, CMake configure.
repoRoot=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# More jobs than cores only adds memory pressure; a few keep a small machine busy.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

# runSetup [extra packages...]: runs scripts/setup and sets raylibPrefix to the raylib that CMake
# is to use.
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

# buildTargets <build folder> [targets...]
buildTargets() {
  local buildDir=$1
  shift
  local targetArgs=()
  [ $# -gt 0 ] && targetArgs=(--target "$@")
  cmake --build "$buildDir" -j"$jobs" "${targetArgs[@]}"
}
