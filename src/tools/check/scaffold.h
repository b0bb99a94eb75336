// Scaffolding for room authors: a new room file with walls, a floor and doors that meet the rooms
// beside it, and the list of room kinds and door masks a configuration has no room for yet.
#pragma once

#include <array>
#include <compare>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check/configCheck.h"
#include "dungeon/doors.h"

// The door mask of letters such as "URDL" (up, right, down, left, in any order and either case), or
// why they are refused.
struct DoorLetters {
    int mask = 0;
    std::string problem;  // empty when the letters are read
};
DoorLetters readDoorLetters(const std::string& letters);

// Tiles along one side that are doors: columns of the top and bottom walls, rows of the left and
// right walls, from `first` to `last`.
struct DoorRun {
    int first = 0;
    int last = 0;
    auto operator<=>(const DoorRun&) const = default;
};

// The sheets of each part of a room, as paths relative to the data root.
struct RoomSheets {
    std::string floor;
    std::array<std::string, kSideCount> walls;  // by side: top, right, bottom, left
    std::array<std::string, 4> corners;         // top left, top right, bottom right, bottom left
    std::array<std::string, kSideCount> doors;  // by side
    // Layers on the wall tiles before and after a door (along the wall), by side; empty for none.
    std::array<std::string, kSideCount> postsBefore;
    std::array<std::string, kSideCount> postsAfter;
};

// What a new room is made of.
struct RoomPlan {
    int width = 20;  // tiles
    int height = 15;
    int tileWidth = 32;  // pixels
    int tileHeight = 32;
    RoomSheets sheets;
    std::array<std::optional<DoorRun>, kSideCount> doors;  // by side
};

// The shipped sheets, the room's parts drawn as the shipped rooms draw them.
RoomSheets shippedSheets();

// The room file of a plan: every tile written out, the border walls with door tiles where the plan
// has doors, the floor inside.
std::string roomText(const RoomPlan& plan);

// What `cairnholt_check --new-room` is asked.
struct NewRoomRequest {
    std::string path;
    int mask = 0;
    std::optional<std::string> like;   // take size, sheets and door spans from this room
    bool force = false;                // replace a file already at path (never the --like room)
    std::vector<std::string> configs;  // their rooms give the door spans most rooms use
};

// Writes the room and tells where, its doors and the entry that lists it, or refuses with a message
// on `err`. Returns the exit status: 0 written, 2 refused.
int writeNewRoom(const NewRoomRequest& request, std::ostream& out, std::ostream& err, const std::string& program);

// A room kind and door mask a dungeon of the configuration asks for that no room has yet, with the
// command that would scaffold a room for it.
struct CoverageGap {
    int kind = 0;
    int mask = 0;
    std::string command;
};
std::vector<CoverageGap> coverageGaps(const ConfigReport& report, const std::string& program);

// Lists the gaps of the configuration as text, or as JSON; returns the exit status: 0 none, 1 some,
// 2 the configuration cannot be read.
int printCoverageGaps(const std::string& configPath, bool asJson, std::ostream& out, const std::string& program);
