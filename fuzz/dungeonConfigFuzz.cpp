// Fuzz target: arbitrary bytes as the dungeon configuration of cairnholt, whose room entries can
// name the small room files of the fuzz world.
#include <cstddef>
#include <cstdint>

#include "dungeon/mapManager.h"
#include "fuzzWorld.h"

namespace {

constexpr const char* kInputPath = "config.json";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzWorld::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzWorld::writeInput(kInputPath, data, size);
    fuzzWorld::ConsoleCapture console;
    MapManager manager(RoomSource::Tables);
    manager.generateDungeon(kInputPath);
    fuzzWorld::checkDungeon(manager);
    manager.drawMaps(1.0f / 60.0f);
    return 0;
}
