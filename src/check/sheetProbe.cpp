#include "check/sheetProbe.h"

#include <raylib.h>

#include "tilemap/sheetStore.h"

const SheetSize& SheetProbe::probe(const std::string& path) {
    if (const auto known = sizes.find(path); known != sizes.end()) return known->second;
    // Read as the loader reads sheets: never from a FIFO or device, which could block.
    std::string refusal;
    Image image = loadSheetImage(path, refusal);
    SheetSize size;
    size.readable = holdsPixels(image);
    if (size.readable) {
        size.width = image.width;
        size.height = image.height;
    }
    UnloadImage(image);
    return sizes.emplace(path, size).first->second;
}
