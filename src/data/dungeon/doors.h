// The one door type: the four sides of a room, the exits of a cell as four flags, the same exits as
// a 4-bit mask, and the ways the tools write them. Every part of the program that knows doors
// (layout, room tables, catalogue, checker, art generator) uses these and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

// Door sides, in the order of the "exit" property, of a cell's exits and of the mask's bits; the
// number of a side (sideNumber) is what files and masks hold.
enum class Side { Up = 0, Right = 1, Down = 2, Left = 3 };
inline constexpr int kSideCount = 4;
inline constexpr std::array<Side, kSideCount> kSides{Side::Up, Side::Right, Side::Down, Side::Left};

constexpr int sideNumber(Side side) { return static_cast<int>(side); }
// The side of a number known to lie in 0 to 3 (an index into per-side arrays).
constexpr Side sideAt(int number) { return static_cast<Side>(number); }
// The place of a side in per-side arrays: its number.
constexpr std::size_t sideIndex(Side side) { return static_cast<std::size_t>(side); }
// The side of an "exit" number; none outside 0 to 3.
constexpr std::optional<Side> sideOfNumber(int number) {
    if (number < 0 || number >= kSideCount) return std::nullopt;
    return static_cast<Side>(number);
}

// Whether each side has a door.
struct Exits {
    std::array<bool, kSideCount> open{};

    bool& operator[](Side side) { return open[static_cast<std::size_t>(side)]; }
    bool operator[](Side side) const { return open[static_cast<std::size_t>(side)]; }
    bool operator==(const Exits&) const = default;
};

// Door masks run from 0 (no door) to 15 (all four): bit `side` set where that side has a door,
// so 1 up, 2 right, 4 down, 8 left.
inline constexpr int kMaskCount = 16;

int exitMask(const Exits& exits);
Exits exitsOf(int mask);
// Whether the mask has a door on that side.
bool hasDoor(int mask, Side side);
// The side a neighbour's matching door lies on: up for down, left for right.
Side oppositeSide(Side side);
// Whether a door on this side runs along the room's width (up and down) rather than its height; its
// tiles are then told apart by their columns, else by their rows.
constexpr bool runsAlongWidth(Side side) { return side == Side::Up || side == Side::Down; }

// The side of a door letter: 'U', 'R', 'D' or 'L'; none for any other character.
std::optional<Side> sideOfLetter(char letter);
// The letters of the open sides, in side order: "UD" for up and down, "" for none.
std::string doorLetters(int mask);
// Four places, one per side, a dot for a closed side: "U.D." for up and down.
std::string doorColumns(int mask);
// The open sides in words: "up, right and left"; "no side" for none.
std::string describeDoors(const Exits& exits);
// A side in words: "up", "right", "down" or "left".
const char* sideName(Side side);
// The room's edge on a side: "top", "right", "bottom" or "left".
const char* edgeName(Side side);
// describeDoors with the mask: "up and down (mask 5)".
std::string describeMask(int mask);
// One number per side, 1 for a door and 0 for none: the "exits" of a configuration entry.
std::array<int, kSideCount> exitNumbers(int mask);
