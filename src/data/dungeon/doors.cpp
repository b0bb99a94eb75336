/*
 * Converts a room's doors between per-side flags, a bit mask and text. The mask forms test their
 * bits through hasDoor, while describeMask first unpacks the mask with exitsOf and lets
 * describeDoors word it. Output follows the order of kSides.
 */
#include "dungeon/doors.h"

#include <vector>

namespace {

// Indexed by sideNumber, as are the two tables below, so their order must match the values of
// Side.
constexpr char kLetters[kSideCount] = {'U', 'R', 'D', 'L'};
constexpr const char* kNames[kSideCount] = {"up", "right", "down", "left"};
constexpr const char* kEdges[kSideCount] = {"top", "right", "bottom", "left"};

}  // namespace

int exitMask(const Exits& exits) {
    int mask = 0;
    for (const Side side : kSides) {
        if (exits[side]) mask |= 1 << sideNumber(side);
    }
    return mask;
}

Exits exitsOf(int mask) {
    Exits exits{};
    for (const Side side : kSides) exits[side] = hasDoor(mask, side);
    return exits;
}

// Bits above the fourth are never looked at: mask 5 shifted by 2 for down gives 1, a door.
bool hasDoor(int mask, Side side) { return ((mask >> sideNumber(side)) & 1) != 0; }

// Opposite sides are two numbers apart; the remainder wraps left, 3 + 2 = 5, to 1, right.
Side oppositeSide(Side side) { return static_cast<Side>((sideNumber(side) + 2) % kSideCount); }

const char* sideName(Side side) { return kNames[sideNumber(side)]; }

const char* edgeName(Side side) { return kEdges[sideNumber(side)]; }

std::string describeMask(int mask) { return describeDoors(exitsOf(mask)) + " (mask " + std::to_string(mask) + ")"; }

std::array<int, kSideCount> exitNumbers(int mask) {
    std::array<int, kSideCount> numbers{};
    for (const Side side : kSides) numbers[sideIndex(side)] = hasDoor(mask, side) ? 1 : 0;
    return numbers;
}

std::optional<Side> sideOfLetter(char letter) {
    for (const Side side : kSides) {
        if (kLetters[sideNumber(side)] == letter) return side;
    }
    return std::nullopt;
}

std::string doorLetters(int mask) {
    std::string letters;
    for (const Side side : kSides) {
        if (hasDoor(mask, side)) letters += kLetters[sideNumber(side)];
    }
    return letters;
}

std::string doorColumns(int mask) {
    // Parentheses matter: braces would make a two-character string instead of four dots.
    std::string columns(kSideCount, '.');
    for (const Side side : kSides) {
        if (hasDoor(mask, side)) columns[sideIndex(side)] = kLetters[sideNumber(side)];
    }
    return columns;
}

std::string describeDoors(const Exits& exits) {
    std::vector<std::string> open;
    for (const Side side : kSides) {
        if (exits[side]) open.push_back(sideName(side));
    }
    if (open.empty()) return "no side";
    std::string text = open.front();
    // Only the last side gets " and "; with two open, the comma is never used.
    for (std::size_t i = 1; i < open.size(); ++i) text += (i + 1 == open.size() ? " and " : ", ") + open[i];
    return text;
}
