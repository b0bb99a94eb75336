#include "check/sheetProbe.h"

#include <optional>

#include <raylib.h>

#include "check/fileKind.h"
#include "tilemap/sheetStore.h"

const SheetSize& SheetProbe::probe(const std::string& path) {
    if (const auto known = sizes.find(path); known != sizes.end()) return known->second;
    SheetSize size;
    // Only a regular file is handed to the image loader, which would block on a FIFO.
    if (std::optional<std::string> problem = unreadableFileReason(path)) {
        size.problem = *problem;
        return sizes.emplace(path, size).first->second;
    }
    Image image = LoadImage(path.c_str());
    size.readable = holdsPixels(image);
    if (!size.readable) size.problem = "is no image the loader can decode";
    if (size.readable) {
        size.width = image.width;
        size.height = image.height;
    }
    UnloadImage(image);
    return sizes.emplace(path, size).first->second;
}
