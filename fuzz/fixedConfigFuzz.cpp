// Fuzz target: arbitrary bytes as the configuration of cairnholt_fixed, whose rooms come from the
// catalogue of the fuzz world.
#include <cstddef>
#include <cstdint>

#include "core/dataPaths.h"
#include "fuzzWorld.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzWorld::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzWorld::generateFrom(RoomSource::Catalogue, kFixedConfigPath, data, size);
    return 0;
}
