// Fuzz target: arbitrary bytes as a room map file, loaded with Map::loadMap and drawn once.
#include <cstddef>
#include <cstdint>

#include <raylib.h>

#include "fuzzWorld.h"
#include "render/atlasPages.h"
#include "render/map.h"
#include "support/testSupport.h"

namespace {

constexpr const char* kInputPath = "input.json";

// One frame of the loaded room into an off-screen target, in the overview so that it is drawn.
void drawOnce(Map& room) {
    static RenderTexture2D target = LoadRenderTexture(64, 64);
    room.showAll = true;
    AtlasPages pages;
    pages.pack(*room.pictures);
    BeginTextureMode(target);
    room.draw(pages, 1.0f, 1.0f / 60.0f);
    EndTextureMode();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzWorld::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzWorld::writeInput(kInputPath, data, size);
    LayerPictures cache;
    {
        CaptureStdout console;
        Map room(cache);
        room.loadMap(kInputPath);
        fuzzWorld::checkLoadedRoom(room, console.text(), kInputPath);
        drawOnce(room);
        // A second load into the same room starts from what the first one left.
        room.loadMap("rooms/small.json");
        fuzzWorld::require(room.tiles().size() == 2, "a valid file loads after any other");
    }
    cache.release();
    return 0;
}
