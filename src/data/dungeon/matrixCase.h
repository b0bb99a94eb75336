// One cell of the dungeon grid: its doors and what kind of room, if any, it holds; and the typed
// position of a cell in the grid.
#pragma once

#include <cstddef>

#include "dungeon/doors.h"

// What a cell holds. The numbers are those of the console dump: -1 no room, 0 start, 1 middle, 2 end.
enum class RoomKind { None = -1, Start = 0, Middle = 1, End = 2 };
inline constexpr int kRoomKindCount = 3;
inline constexpr RoomKind kRoomKinds[kRoomKindCount] = {RoomKind::Start, RoomKind::Middle, RoomKind::End};
// The room kinds in words, indexed by kindNumber: how messages and file names call them.
inline constexpr const char* kRoomKindNames[kRoomKindCount] = {"start", "middle", "end"};

constexpr int kindNumber(RoomKind kind) { return static_cast<int>(kind); }
// The index of a room kind (not None) into tables and kRoomKindNames.
constexpr std::size_t kindIndex(RoomKind kind) { return static_cast<std::size_t>(kind); }
constexpr const char* kindName(RoomKind kind) { return kRoomKindNames[kindIndex(kind)]; }

// Whether rooms of two kinds can lie side by side in one dungeon. A dungeon has one start room and
// one end room, so two start rooms never meet, nor two end rooms; a start room can meet the end
// room (a dungeon of two cells), and a middle room any room.
constexpr bool canBeNeighbours(RoomKind a, RoomKind b) {
    if (a == RoomKind::None || b == RoomKind::None) return false;
    return a == RoomKind::Middle || a != b;
}

struct MatrixCase {
    Exits exits{};  // up, right, down, left
    RoomKind roomType = RoomKind::None;
    bool operator==(const MatrixCase&) const = default;
};

// A cell of the grid: its column x from 0 at the left and its row y from 0 at the top.
struct GridPosition {
    int x = 0;
    int y = 0;
    bool operator==(const GridPosition&) const = default;
};
