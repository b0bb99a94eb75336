#!/usr/bin/env bash
# The real cairnholt under the current X server: start room, a room change, a drag, the overview,
# a new dungeon, the wheel zoom and Escape, checked on its window and its console.
# Usage: e2e_main.sh <cairnholt> <cairnholt_fixed> <source directory holding assets/>
set -uo pipefail
here=$(dirname "$0")
source "$here/e2eLib.sh"
source "$here/e2eScenario.sh"

program=$1
workDir=$3
regenerationEndsOverview=yes
silentFromStart=no
runScenario
