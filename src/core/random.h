// Random numbers of a dungeon. Every dungeon has a seed, and every draw of it comes from engines
// seeded from that seed and handed in explicitly: the same seed gives the same dungeon on every run
// and every machine. Nothing here is global.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

// The seed a dungeon is built from, a number from 0 to 4294967295 that players can read and type.
struct DungeonSeed {
    std::uint32_t value = 0;
    bool operator==(const DungeonSeed&) const = default;
};

// A seed drawn from the platform's random device, for a dungeon that nobody asked for by seed.
DungeonSeed randomSeed();
// The seed written in decimal digits, with nothing before or after them; none for anything else,
// including a number past the largest seed.
std::optional<DungeonSeed> parseSeed(std::string_view text);
std::string toString(DungeonSeed seed);

// The engines of one dungeon, both seeded from its seed. `layout` draws the grid size, the start
// cell, the walk and its branch doors, and then every layer's sheet cell as the rooms load; `rooms`
// draws the weighted choice of each room's file. Since the two never share draws, every room's file
// can be chosen before any room loads without changing a single draw of either.
struct DungeonEngines {
    explicit DungeonEngines(DungeonSeed seed) : layout(seed.value), rooms(seed.value) {}
    std::mt19937 layout;
    std::mt19937 rooms;
};

// A uniform int in [min, max], both ends included, from `engine`. Needs min <= max.
inline int randomInt(std::mt19937& engine, int min, int max) {
    std::uniform_int_distribution<int> distribution(min, max);
    return distribution(engine);
}

// A uniform float in [min, max) from `engine`. Needs min <= max.
inline float randomFloat(std::mt19937& engine, float min, float max) {
    std::uniform_real_distribution<float> distribution(min, max);
    return distribution(engine);
}
