// Where a room's doors lie along its sides, and the one rule for whether the doors of two rooms side
// by side meet: the checker judges a configuration by it, and the Tiled import a room it adds.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/finding.h"
#include "dungeon/doors.h"
#include "dungeon/matrixCase.h"
#include "tilemap/tile.h"

// The door tiles of one side, as pixels along that side: [begin, end) from the room's left edge for
// the top and bottom, from its top edge for the left and right.
struct DoorSpan {
    int begin = 0;
    int end = 0;        // one past the last pixel
    int firstTile = 0;  // the same as columns (top, bottom) or rows (left, right) of tiles
    int lastTile = 0;
    SourcePlace place;  // the first door tile of the side, where the reader knows it
    bool operator==(const DoorSpan& other) const { return begin == other.begin && end == other.end; }
};

// The doors of a room: which sides have one, where each spans, and its first tile in row order.
struct RoomDoors {
    Exits doors{};
    std::array<DoorSpan, kSideCount> spans{};      // where doors[side]
    std::array<GridPosition, kSideCount> first{};  // where doors[side]: (column, row)
};

RoomDoors measureDoors(const std::vector<std::vector<Tile>>& rows, int tileWidth, int tileHeight);

// The room kinds a room file is used for, one bit per kind index.
using KindSet = unsigned;
inline KindSet kindBit(RoomKind kind) { return 1u << kindIndex(kind); }

// Whether a room of some kind of `a` can lie beside a room of some kind of `b`.
bool kindsCanMeet(KindSet a, KindSet b);

// Whether a door misses the opposite door of a room that lies beside it on that side: the rooms
// can lie there by their kinds, and the two openings share no pixel.
bool doorsMiss(KindSet kindsA, const DoorSpan& a, KindSet kindsB, const DoorSpan& b);

// Where a room lies that a door on `side` leads to: "to its right", "below it".
const char* besideWords(Side side);

// "column 3" or "rows 2–4", then "(pixels 32–80)": a span as findings name it.
std::string spanText(Side side, const DoorSpan& span);
