#include "dungeon/doors.h"

#include <vector>

namespace {

constexpr char kLetters[kSideCount] = {'U', 'R', 'D', 'L'};
constexpr const char* kNames[kSideCount] = {"up", "right", "down", "left"};

}  // namespace

int exitMask(const Exits& exits) {
    int mask = 0;
    for (int side : kSides) {
        if (exits[side]) mask |= 1 << side;
    }
    return mask;
}

Exits exitsOf(int mask) {
    Exits exits{};
    for (int side : kSides) exits[side] = hasDoor(mask, side);
    return exits;
}

bool hasDoor(int mask, int side) { return ((mask >> side) & 1) != 0; }

int oppositeSide(int side) { return (side + 2) % kSideCount; }

std::string doorLetters(int mask) {
    std::string letters;
    for (int side : kSides) {
        if (hasDoor(mask, side)) letters += kLetters[side];
    }
    return letters;
}

std::string doorColumns(int mask) {
    std::string columns(kSideCount, '.');
    for (int side : kSides) {
        if (hasDoor(mask, side)) columns[side] = kLetters[side];
    }
    return columns;
}

std::string describeDoors(const Exits& exits) {
    std::vector<std::string> open;
    for (int side : kSides) {
        if (exits[side]) open.push_back(kNames[side]);
    }
    if (open.empty()) return "no side";
    std::string text = open.front();
    for (std::size_t i = 1; i < open.size(); ++i) text += (i + 1 == open.size() ? " and " : ", ") + open[i];
    return text;
}
