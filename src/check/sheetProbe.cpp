#include "check/sheetProbe.h"

#include <raylib.h>

const SheetSize& SheetProbe::probe(const std::string& path) {
    if (const auto known = sizes.find(path); known != sizes.end()) return known->second;
    Image image = LoadImage(path.c_str());
    // The loader's own test: no pixels, or a side below 1, shows the missing image instead.
    SheetSize size;
    size.readable = image.data != nullptr && image.width >= 1 && image.height >= 1;
    if (size.readable) {
        size.width = image.width;
        size.height = image.height;
    }
    UnloadImage(image);
    return sizes.emplace(path, size).first->second;
}
