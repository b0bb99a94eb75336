// The one door type: the four sides of a room, the exits of a cell as four flags, the same exits as
// a 4-bit mask, and the ways the tools write them. Every part of the program that knows doors
// (layout, room tables, catalogue, checker, art generator) uses these and nothing else.
#pragma once

#include <array>
#include <string>

// Door sides, in the order of the "exit" property, of a cell's exits and of the mask's bits.
namespace Side {
inline constexpr int Up = 0;
inline constexpr int Right = 1;
inline constexpr int Down = 2;
inline constexpr int Left = 3;
}  // namespace Side
inline constexpr int kSideCount = 4;
inline constexpr std::array<int, kSideCount> kSides{Side::Up, Side::Right, Side::Down, Side::Left};

// Whether each side has a door, indexed by side.
using Exits = std::array<bool, kSideCount>;

// Door masks run from 0 (no door) to 15 (all four): bit `side` set where that side has a door,
// so 1 up, 2 right, 4 down, 8 left.
inline constexpr int kMaskCount = 16;

int exitMask(const Exits& exits);
Exits exitsOf(int mask);
// Whether the mask has a door on that side.
bool hasDoor(int mask, int side);
// The side a neighbour's matching door lies on: up for down, left for right.
int oppositeSide(int side);

// The letters of the open sides, in side order: "UD" for up and down, "" for none.
std::string doorLetters(int mask);
// Four places, one per side, a dot for a closed side: "U.D." for up and down.
std::string doorColumns(int mask);
// The open sides in words: "up, right and left"; "no side" for none.
std::string describeDoors(const Exits& exits);
