#!/usr/bin/env bash
# The real cairnholt_fixed under the current X server: the same session as cairnholt's, with the
# overview kept through R, the wheel's factor of 55.2, and no line of the graphics library's log.
# Usage: e2e_fixed.sh <cairnholt> <cairnholt_fixed> <source directory holding assets/>
set -uo pipefail
here=$(dirname "$0")
source "$here/e2eLib.sh"
source "$here/e2eScenario.sh"

program=$2
workDir=$3
regenerationEndsOverview=no
silentFromStart=yes
runScenario
