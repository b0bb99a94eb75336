// One cell of the dungeon grid: its doors and what kind of room, if any, it holds.
#pragma once

#include <array>
#include <vector>

namespace RoomType {
inline constexpr int None = -1;
inline constexpr int Start = 0;
inline constexpr int Middle = 1;
inline constexpr int End = 2;
}  // namespace RoomType

// Door sides, in the order of MatrixCase::exits.
namespace Side {
inline constexpr int Up = 0;
inline constexpr int Right = 1;
inline constexpr int Down = 2;
inline constexpr int Left = 3;
}  // namespace Side

struct MatrixCase {
    std::array<bool, 4> exits{false, false, false, false};  // up, right, down, left
    int roomType = RoomType::None;
};

// The grid, indexed first by column x, then by row y.
using Grid = std::vector<std::vector<MatrixCase>>;
