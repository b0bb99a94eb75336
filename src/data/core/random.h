// Random numbers of a dungeon. Every dungeon has a seed, and every draw of it comes from engines
// seeded from that seed and handed in explicitly: the same seed gives the same dungeon on every run
// and every machine. Nothing here is global.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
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
// The seed written in decimal digits (leading zeros allowed, however many), with nothing before or
// after them; none for anything else, including a number past the largest seed. The games and the
// checker read --seed through it alike.
std::optional<DungeonSeed> parseSeed(std::string_view text);
std::string toString(DungeonSeed seed);

// The 32-bit Mersenne Twister: for one seed, the very numbers std::mt19937 gives on every standard
// library. Its own refill chooses each word's twist without a branch: the engine's low bit is a coin
// toss, so a branch on it would be mispredicted half the time, and a dungeon draws every layer's cell
// from it.
class RandomEngine {
public:
    using result_type = std::uint32_t;
    static constexpr std::uint32_t kDefaultSeed = 5489u;  // std::mt19937's

    explicit RandomEngine(std::uint32_t seed = kDefaultSeed);
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return UINT32_MAX; }
    result_type operator()() {
        if (next == kWords) refill();
        std::uint32_t word = state[next++];
        word ^= word >> 11;
        word ^= (word << 7) & 0x9d2c5680u;
        word ^= (word << 15) & 0xefc60000u;
        return word ^ (word >> 18);
    }
    // Equal engines give the same outputs from here on.
    bool operator==(const RandomEngine&) const = default;

private:
    static constexpr std::size_t kWords = 624;
    void refill();

    std::array<std::uint32_t, kWords> state{};
    std::size_t next = kWords;
};

// The engines of one dungeon, both seeded from its seed. `layout` draws the grid size, the start
// cell, the walk and its branch doors; `rooms` draws the weighted choice of each room's file. Since
// the two never share draws, every room's file can be chosen before any room loads without changing
// a single draw of either. The layers' cells come from neither (see CellDraw).
struct DungeonEngines {
    explicit DungeonEngines(DungeonSeed seed) : layout(seed.value), rooms(seed.value) {}
    RandomEngine layout;
    RandomEngine rooms;
};

// Where a room is furnished: its dungeon's seed and its cell of the dungeon grid. Every draw of a
// layer's cell is made from this and the layer's place in the room.
struct RoomOrigin {
    DungeonSeed seed;
    int gridX = 0;
    int gridY = 0;
    bool operator==(const RoomOrigin&) const = default;
};

// Where a layer sits: its room's origin, its tile's column and row in the room, and its index among
// the tile's layers.
struct LayerPlace {
    RoomOrigin room;
    int column = 0;
    int row = 0;
    std::uint32_t layer = 0;
};

// The draws of one layer's cell, counter-based: output n is a hash of the layer's place and n, so a
// layer draws the same numbers whenever and on whichever thread it is built, whatever was built
// before it. Two places that differ anywhere draw unrelated numbers.
class CellDraw {
public:
    using result_type = std::uint32_t;
    explicit CellDraw(const LayerPlace& place);
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return UINT32_MAX; }
    result_type operator()() { return static_cast<result_type>(mix(key + kStep * ++counter) >> 32); }

private:
    static constexpr std::uint64_t kStep = 0x9e3779b97f4a7c15ull;
    // SplitMix64's finaliser: every bit of the input reaches every bit of the output.
    static constexpr std::uint64_t mix(std::uint64_t value) {
        value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
        value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
        return value ^ (value >> 31);
    }

    std::uint64_t key = 0;
    std::uint64_t counter = 0;
};

// The two distributions below are written out here, not taken from <random>, whose
// uniform_int_distribution and uniform_real_distribution are left to each standard library: the
// same engine then gives the same numbers with every compiler and library the games are built
// with (GCC's libstdc++ on the desktop, LLVM's libc++ in the browser). They compute exactly what
// libstdc++ 12 computes, so the seeds pinned by the tests keep their dungeons.

// A uniform int in [min, max], both ends included, from `engine` (a RandomEngine or a CellDraw).
// Needs min <= max. One engine output, scaled by a 64-bit product; an output that would favour some
// values is drawn again (Lemire's method, as libstdc++ 12 does it).
template <typename Engine>
int randomInt(Engine& engine, int min, int max) {
    const std::uint32_t range = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min);
    if (range == UINT32_MAX) {
        return static_cast<int>(static_cast<std::uint32_t>(engine()) + static_cast<std::uint32_t>(min));
    }
    const std::uint32_t span = range + 1;
    std::uint64_t product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(engine())) * span;
    std::uint32_t low = static_cast<std::uint32_t>(product);
    if (low < span) {
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(engine())) * span;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<std::uint32_t>(product >> 32) + static_cast<std::uint32_t>(min));
}

// A uniform float in [min, max) from `engine`. Needs min <= max. One engine output divided by 2^32
// in float arithmetic (the largest float below 1 where that rounds up to 1), then scaled.
inline float randomFloat(RandomEngine& engine, float min, float max) {
    float unit = static_cast<float>(static_cast<std::uint32_t>(engine())) / 4294967296.0f;
    if (unit >= 1.0f) unit = 0.99999994f;  // std::nextafter(1.0f, 0.0f)
    const float scaled = unit * (max - min);
    return scaled + min;
}
