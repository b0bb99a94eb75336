/*
 * Measures where the door tiles of a room lie along its sides and judges whether two facing
 * openings share a pixel. measureDoors counts pixels along a side from the room's own edge, so
 * doorsMiss can compare the spans of opposite sides directly.
 */
#include "dungeon/doorSpans.h"

#include <algorithm>
#include <climits>
#include <optional>

RoomDoors measureDoors(const std::vector<std::vector<Tile>>& rows, int tileWidth, int tileHeight) {
    RoomDoors room;
    // The first door tile of a side replaces both start values. A side without doors keeps them,
    // and the second loop skips it before they could be multiplied.
    std::array<int, kSideCount> low{INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    std::array<int, kSideCount> high{INT_MIN, INT_MIN, INT_MIN, INT_MIN};
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            const std::optional<Side> side = sideOfNumber(tile.exit);
            if (!side) continue;
            const std::size_t number = sideIndex(*side);
            const int along = runsAlongWidth(*side) ? tile.column : tile.row;
            // Tested before the flag is set, so the first tile met in row order stays and later
            // ones only widen the span.
            if (!room.doors[*side]) room.first[number] = GridPosition{tile.column, tile.row};
            room.doors[*side] = true;
            low[number] = std::min(low[number], along);
            high[number] = std::max(high[number], along);
        }
    }
    for (const Side side : kSides) {
        if (!room.doors[side]) continue;
        const std::size_t number = sideIndex(side);
        const int cell = runsAlongWidth(side) ? tileWidth : tileHeight;
        DoorSpan& span = room.spans[number];
        span.firstTile = low[number];
        span.lastTile = high[number];
        span.begin = low[number] * cell;
        // Tiles 2 to 4 of 16 pixels give 32 to 80. Only the outermost tiles count, so a gap
        // between door tiles belongs to the span.
        span.end = (high[number] + 1) * cell;
    }
    return room;
}

// One pair of kinds that can be neighbours is enough; an empty set on either side gives false.
bool kindsCanMeet(KindSet a, KindSet b) {
    for (const RoomKind first : kRoomKinds) {
        if ((a & kindBit(first)) == 0) continue;
        for (const RoomKind second : kRoomKinds) {
            if ((b & kindBit(second)) != 0 && canBeNeighbours(first, second)) return true;
        }
    }
    return false;
}

bool doorsMiss(KindSet kindsA, const DoorSpan& a, KindSet kindsB, const DoorSpan& b) {
    // The ends are exclusive: 32 to 80 against 80 to 112 gives 80 >= 80, a miss, while 32 to 80
    // against 64 to 96 gives 64 < 80, so they meet.
    return kindsCanMeet(kindsA, kindsB) && std::max(a.begin, b.begin) >= std::min(a.end, b.end);
}

const char* besideWords(Side side) {
    switch (side) {
        case Side::Up:
            return "above it";
        case Side::Right:
            return "to its right";
        case Side::Down:
            return "below it";
        case Side::Left:
            return "to its left";
    }
    return "";
}

std::string spanText(Side side, const DoorSpan& span) {
    const bool horizontal = runsAlongWidth(side);
    const std::string tiles = span.firstTile == span.lastTile
                                  ? std::string(horizontal ? "column " : "row ") + std::to_string(span.firstTile)
                                  : std::string(horizontal ? "columns " : "rows ") + std::to_string(span.firstTile) +
                                        "–" + std::to_string(span.lastTile);
    // Tile 3 alone on the top side, 16 pixels wide, reads "column 3 (pixels 48–64)"; the second
    // number is the exclusive end.
    return tiles + " (pixels " + std::to_string(span.begin) + "–" + std::to_string(span.end) + ")";
}
