// Fuzz target: arbitrary bytes as a room file, checked by cairnholt_check as a configuration lists
// it for every door mask, and drawn as its pictures draw it.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "check/configCheck.h"
#include "check/roomPicture.h"
#include "tilemap/sheetStore.h"
#include "toolWorld.h"

namespace {

constexpr const char* kRoomPath = "room.json";
constexpr const char* kConfigPath = "roomConfig.json";

// A configuration naming the fuzzed room for every kind and door mask.
void writeConfiguration() {
    nlohmann::json entries = nlohmann::json::array();
    for (int mask = 1; mask < 16; ++mask) {
        entries.push_back(
            {{"path", kRoomPath}, {"exits", {mask & 1, mask >> 1 & 1, mask >> 2 & 1, mask >> 3 & 1}}, {"rarety", 1}});
    }
    const std::string text = nlohmann::json{
        {"minSize", 3},
        {"maxSize", 4},
        {"startRooms", entries},
        {"middleRooms", entries},
        {"endRooms", entries}}.dump();
    toolWorld::writeInput(kConfigPath, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    toolWorld::enter();
    writeConfiguration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    toolWorld::writeInput(kRoomPath, data, size);
    const ConfigReport report = checkConfiguration(kConfigPath);
    toolWorld::require(report.readable, "the configuration itself is always read");
    const RoomPicture picture = drawRoomPicture(kRoomPath, RoomOrigin{DungeonSeed{7}, 0, 0});
    const Image& image = picture.image.image;
    toolWorld::require(
        image.data == nullptr ||
            static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) <= kMaxPicturePixels,
        "a picture keeps to the picture budget");
    return 0;
}
