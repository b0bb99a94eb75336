#include "core/random.h"

#include <charconv>

DungeonSeed randomSeed() {
    std::random_device device;
    return DungeonSeed{static_cast<std::uint32_t>(device())};
}

std::optional<DungeonSeed> parseSeed(std::string_view text) {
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
