// Fuzz target: arbitrary bytes as the dungeon configuration of cairnholt, whose room entries can
// name the small room files of the fuzz world.
#include <cstddef>
#include <cstdint>

#include "fuzzWorld.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzWorld::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzWorld::generateFrom(RoomSource::Tables, "config.json", data, size);
    return 0;
}
