// Fuzz target: arbitrary bytes as a TMX map, imported by cairnholt_tiled's importer and written.
#include <cstddef>
#include <cstdint>

#include "tiledImport.h"
#include "toolWorld.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    toolWorld::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    importFuzzedMap("input.tmx", data, size);
    return 0;
}
