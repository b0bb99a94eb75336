// One cell of the dungeon grid: its doors and what kind of room, if any, it holds.
#pragma once

#include <vector>

#include "dungeon/doors.h"

namespace RoomType {
inline constexpr int None = -1;
inline constexpr int Start = 0;
inline constexpr int Middle = 1;
inline constexpr int End = 2;
}  // namespace RoomType
inline constexpr int kRoomKindCount = 3;
// The room kinds in words, indexed by room type: how messages and file names call them.
inline constexpr const char* kRoomKindNames[kRoomKindCount] = {"start", "middle", "end"};

struct MatrixCase {
    Exits exits{false, false, false, false};  // up, right, down, left
    int roomType = RoomType::None;
};

// The grid, indexed first by column x, then by row y.
using Grid = std::vector<std::vector<MatrixCase>>;
