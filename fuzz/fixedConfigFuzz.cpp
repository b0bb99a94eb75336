// Fuzz target: arbitrary bytes as the configuration of cairnholt_fixed, whose rooms come from the
// catalogue of the fuzz world.
#include <cstddef>
#include <cstdint>

#include "dungeon/mapManager.h"
#include "fixed/catalogue.h"
#include "fuzzWorld.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzWorld::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzWorld::writeInput(kFixedConfigPath, data, size);
    fuzzWorld::ConsoleCapture console;
    MapManager manager(RoomSource::Catalogue);
    manager.generateDongeon(kFixedConfigPath);
    fuzzWorld::checkDungeon(manager);
    manager.drawMaps(1.0f / 60.0f);
    return 0;
}
