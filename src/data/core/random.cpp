#include "core/random.h"

#include <charconv>

RandomEngine::RandomEngine(std::uint32_t seed) {
    state[0] = seed;
    for (std::size_t word = 1; word < kWords; ++word) {
        const std::uint32_t previous = state[word - 1];
        state[word] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(word);
    }
}

void RandomEngine::refill() {
    constexpr std::size_t kShift = 397;
    const auto twist = [](std::uint32_t word, std::uint32_t following, std::uint32_t far) {
        const std::uint32_t joined = (word & 0x80000000u) | (following & 0x7fffffffu);
        return far ^ (joined >> 1) ^ ((0u - (joined & 1u)) & 0x9908b0dfu);
    };
    // Three runs, so that each loop reads its words at a fixed distance and can be vectorised.
    std::size_t word = 0;
    for (; word < kWords - kShift; ++word) state[word] = twist(state[word], state[word + 1], state[word + kShift]);
    for (; word < kWords - 1; ++word) state[word] = twist(state[word], state[word + 1], state[word + kShift - kWords]);
    state[kWords - 1] = twist(state[kWords - 1], state[0], state[kShift - 1]);
    next = 0;
}

CellDraw::CellDraw(const LayerPlace& place) {
    // Each part of the place is folded in through the finaliser, so that no two places share a key
    // by their parts cancelling out.
    const auto part = [](int value) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)); };
    key = mix(kStep ^ place.room.seed.value);
    key = mix(key ^ (part(place.room.gridX) << 32 | part(place.room.gridY)));
    key = mix(key ^ (part(place.column) << 32 | part(place.row)));
    key = mix(key ^ place.layer);
}

DungeonSeed randomSeed() {
    std::random_device device;
    return DungeonSeed{static_cast<std::uint32_t>(device())};
}

std::optional<DungeonSeed> parseSeed(std::string_view text) {
    // Leading zeros say nothing: a seed is a number however many digits it is written with.
    const std::size_t significant = text.find_first_not_of('0');
    if (!text.empty() && significant == std::string_view::npos) return DungeonSeed{0};
    if (!text.empty()) text.remove_prefix(significant);
    if (text.empty() || text.size() > 10) return std::nullopt;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > UINT32_MAX) return std::nullopt;
    return DungeonSeed{static_cast<std::uint32_t>(value)};
}

std::string toString(DungeonSeed seed) { return std::to_string(seed.value); }
