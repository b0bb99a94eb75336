# What a player does in one session, with what they must see at each step. Sourced by e2e_main.sh
# and e2e_fixed.sh after e2eLib.sh; the caller sets:
#   program                 the program under test
#   workDir                 a working directory holding assets/
#   regenerationEndsOverview  "yes" when R in overview returns to normal mode, "no" when it stays
#   silentFromStart         "yes" when no line of the graphics library's log may appear at all

# Every room of the shipped data is 20 x 15 tiles of 32 px, drawn centred in the 1080 x 720 window.
roomW=640 roomH=480
centredX=$(((1080 - roomW) / 2))
centredY=$(((720 - roomH) / 2 - 60))

# The start cell and a neighbouring cell that holds a room, from the last layout dump:
# prints "<arrow key> <room count> <cell count>".
neighbourOfStart() {
  e2eLastDump | awk '
    { width = length($0) / 3; for (x = 0; x < width; x++) cell[x, NR - 1] = substr($0, 3 * x + 2, 1) }
    END {
      height = NR
      for (y = 0; y < height; y++) for (x = 0; x < width; x++) {
        if (cell[x, y] == "0") { sx = x; sy = y }
        if (cell[x, y] != ".") rooms++
      }
      split("Right Left Down Up", keys, " "); split("1 -1 0 0", dxs, " "); split("0 0 1 -1", dys, " ")
      for (i = 1; i <= 4; i++) {
        nx = sx + dxs[i]; ny = sy + dys[i]
        if (nx >= 0 && ny >= 0 && nx < width && ny < height && cell[nx, ny] != ".") {
          print keys[i], rooms, width * height; exit
        }
      }
      print "none", rooms, width * height
    }'
}

shownAlone() { # a single room, centred, and nothing else drawn
  local shot
  shot=$(e2eCapture "$1") && e2eBoxIs "$shot" "$roomW" "$roomH" "$centredX" "$centredY"
}

shownAloneAndNew() { # as above, and not the picture of $2
  local shot
  shot=$(e2eCapture "$1") && e2eBoxIs "$shot" "$roomW" "$roomH" "$centredX" "$centredY" &&
    [ "$(e2eDifferingPixels "$shot" "$2")" -gt 10000 ]
}

moreThanOneRoomShown() {
  local shot box
  shot=$(e2eCapture "$1") || return 1
  box=$(e2eDrawnBox "$shot")
  [[ "$box" =~ ^([0-9]+)x([0-9]+) ]] &&
    { [ "${BASH_REMATCH[1]}" -gt $((roomW + 16)) ] || [ "${BASH_REMATCH[2]}" -gt $((roomH + 16)) ]; }
}

shownWithBox() { # <name> <w> <h> <x> <y>
  local shot
  shot=$(e2eCapture "$1") && e2eBoxIs "$shot" "$2" "$3" "$4" "$5" 2
}

dumpsPrinted() { [ "$(e2eDumpCount)" -ge "$1" ]; }

# The box "<w> <h> <x> <y>" of the part of the neighbouring room in direction <arrow key> that the
# window shows while the camera stands on the centre of the room beside it.
neighbourStrip() {
  case $1 in
    Right) echo $((1080 - centredX - roomW)) "$roomH" $((centredX + roomW)) "$centredY" ;;
    Left) echo "$centredX" "$roomH" 0 "$centredY" ;;
    Down) echo "$roomW" $((660 - centredY - roomH)) "$centredX" $((centredY + roomH)) ;;
    Up) echo "$roomW" "$centredY" "$centredX" 0 ;;
  esac
}

runScenario() {
  e2eStart "$program" "$workDir"
  e2eWaitFor 30 dumpsPrinted 1 || e2eFail "no layout dump was printed"

  echo "step: the start room is shown alone, centred"
  e2eWaitFor 20 shownAlone start || e2eFail "the start room is not shown centred: box $(e2eDrawnBox "$e2eShots/start.png")"
  cp "$e2eShots/start.png" "$e2eShots/startRoom.png"

  read -r arrow rooms cells < <(neighbourOfStart)
  [ "$arrow" != none ] || e2eFail "the start room has no neighbouring room in the dump"
  echo "step: $arrow moves the view to the neighbouring room ($rooms rooms in $cells cells)"
  e2eKey "$arrow"
  e2eWaitFor 20 shownAloneAndNew moved "$e2eShots/startRoom.png" ||
    e2eFail "after $arrow the neighbouring room is not shown centred: box $(e2eDrawnBox "$e2eShots/moved.png")"

  echo "step: a drag of 200 px pans the view by 100 px"
  e2eDrag 200
  e2eWaitFor 20 shownWithBox dragged "$roomW" "$roomH" $((centredX + 100)) "$centredY" ||
    e2eFail "the drag did not pan the view by half its length: box $(e2eDrawnBox "$e2eShots/dragged.png")"

  echo "step: Space shows every room"
  e2eKey space
  e2eWaitFor 20 moreThanOneRoomShown overview || e2eFail "Space did not show the other rooms"

  echo "step: R builds a new dungeon and shows its start room alone, centred"
  e2eKey r
  e2eWaitFor 30 dumpsPrinted 2 || e2eFail "R printed no new layout dump"
  # A new room is never in overview, so the new start room shows alone whether or not R ends it.
  e2eWaitFor 20 shownAlone regenerated || e2eFail "after R the new start room is not shown alone"
  if [ "$regenerationEndsOverview" = no ]; then
    read -r arrow rooms cells < <(neighbourOfStart)
    [ "$arrow" != none ] || e2eFail "the new start room has no neighbouring room in the dump"
    echo "step: the overview stayed on: the camera does not follow a room change ($arrow) until Space"
    e2eKey "$arrow"
    # Longer than any glide (a room's width at 300 px/s): a camera that followed has left by then.
    sleep 2.5
    read -r stripW stripH stripX stripY < <(neighbourStrip "$arrow")
    e2eWaitFor 10 shownWithBox stayed "$stripW" "$stripH" "$stripX" "$stripY" ||
      e2eFail "the camera followed the room change in overview: box $(e2eDrawnBox "$e2eShots/stayed.png")"
    e2eKey space
    e2eWaitFor 20 shownAloneAndNew followed "$e2eShots/regenerated.png" ||
      e2eFail "after Space the camera did not glide to the room under the cursor"

    # Back to a start room for the wheel: the centre of another room may lie under a dark pit.
    echo "step: R in normal mode builds a new dungeon and shows its start room alone, centred"
    e2eKey r
    e2eWaitFor 30 dumpsPrinted 3 || e2eFail "R printed no third layout dump"
    e2eWaitFor 20 shownAloneAndNew regeneratedAgain "$e2eShots/followed.png" ||
      e2eFail "after R in normal mode the new start room is not shown alone"
  fi

  echo "step: the wheel zooms"
  e2eWheel up
  if [ "$silentFromStart" = yes ]; then
    # 55.2 per notch: the window shows about 19 x 13 pixels of the start room's floor around its
    # centre, enlarged to fill it.
    e2eWaitFor 20 shownWithBox zoomedIn 1080 660 0 0 || e2eFail "the wheel did not zoom in: box $(e2eDrawnBox "$e2eShots/zoomedIn.png")"
    e2eWheel down
    # 56.2 - 55.2 would come within one more notch of zero: the guard stops at 0.01.
    e2eWaitFor 20 shownWithBox zoomedOut 6 5 537 298 ||
      e2eFail "the wheel did not zoom out to the guard: box $(e2eDrawnBox "$e2eShots/zoomedOut.png")"
  else
    local zoomedW=$((roomW * 6 / 5)) zoomedH=$((roomH * 6 / 5))
    e2eWaitFor 20 shownWithBox zoomedIn "$zoomedW" "$zoomedH" $(((1080 - zoomedW) / 2)) $(((720 - zoomedH) / 2 - 60)) ||
      e2eFail "one wheel notch did not zoom to 1.2: box $(e2eDrawnBox "$e2eShots/zoomedIn.png")"
    e2eWheel down
    e2eWaitFor 20 shownAlone zoomedBack || e2eFail "the wheel did not zoom back to 1: box $(e2eDrawnBox "$e2eShots/zoomedBack.png")"
  fi

  echo "step: F12 saves no screenshot"
  touch "$e2eShots/beforeF12"
  e2eKey F12
  sleep 1
  local written
  written=$(find "$workDir" -maxdepth 1 -newer "$e2eShots/beforeF12" -type f)
  [ -z "$written" ] || e2eFail "F12 wrote $written"

  echo "step: Escape ends the program with status 0 after unloading every slot"
  read -r _ rooms cells < <(neighbourOfStart)
  e2eStop
  [ "$e2eExitStatus" = 0 ] || e2eFail "exit status $e2eExitStatus"
  local unloaded
  unloaded=$(e2eConsole | awk '/^( [0-2.] )+$/ { count = 0; next } /\[UNLOAD MAP\] succes to unload/ { count++ }
    END { print count + 0 }')
  [ "$unloaded" = "$cells" ] || e2eFail "$unloaded slots unloaded at exit, the grid has $cells"

  if [ "$silentFromStart" = yes ]; then
    ! e2eConsole | grep -E '^(INFO|WARNING|ERROR|DEBUG|TRACE|FATAL): ' ||
      e2eFail "lines of the graphics library's log were printed"
  else
    e2eConsole | grep '^INFO: ' >/dev/null || e2eFail "the graphics library's start-up log is missing"
    ! e2eConsole | sed -n '/\[LOAD MAP\]/,$p' | grep -E '^(INFO|WARNING|ERROR|DEBUG|TRACE|FATAL): ' ||
      e2eFail "the graphics library's log went on after start-up"
  fi
  echo "PASS"
}
