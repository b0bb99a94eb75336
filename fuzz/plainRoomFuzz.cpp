// Fuzz target: arbitrary bytes as the text of a room file, read as plain text where it is plain.
// Whatever the plain reading takes must parse, and give the very template that parsing it and
// reading the document by the loader's rules give.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "core/jsonRead.h"
#include "tilemap/roomTemplate.h"

namespace {

void require(bool holds, const char* message) {
    if (holds) return;
    std::fprintf(stderr, "plainRoomFuzz: %s\n", message);
    std::abort();
}

bool sameTiles(const RoomTemplate& a, const RoomTemplate& b) {
    if (a.tiles.size() != b.tiles.size() || a.layers.size() != b.layers.size()) return false;
    for (std::size_t tile = 0; tile < a.tiles.size(); ++tile) {
        const RoomTemplate::TemplateTile& x = a.tiles[tile];
        const RoomTemplate::TemplateTile& y = b.tiles[tile];
        if (x.index != y.index || x.column != y.column || x.row != y.row || x.exit != y.exit ||
            x.firstLayer != y.firstLayer || x.layerCount != y.layerCount) {
            return false;
        }
    }
    for (std::size_t layer = 0; layer < a.layers.size(); ++layer) {
        if (a.layers[layer].sheet != b.layers[layer].sheet || a.layers[layer].raw != b.layers[layer].raw) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<RoomTemplate> plain = buildPlainRoomTemplate(text);
    if (!plain) return 0;
    std::optional<RoomTemplate> parsed;
    try {
        parsed = buildRoomTemplate(jsonRead::parseText(text));
    } catch (const std::exception&) {
        require(false, "the plain reading took text that does not parse");
    }
    require(!plain->failed && !parsed->failed, "the plain reading took a room the loader stops reading");
    require(plain->headerFields == parsed->headerFields && plain->width == parsed->width &&
                plain->height == parsed->height && plain->tileWidth == parsed->tileWidth &&
                plain->tileHeight == parsed->tileHeight && plain->defaultTexture == parsed->defaultTexture,
            "the headers differ");
    require(sameTiles(*plain, *parsed), "the tiles differ");
    require(plain->rowStarts == parsed->rowStarts && plain->buildOrder == parsed->buildOrder &&
                plain->sheetPaths == parsed->sheetPaths,
            "the rows, the build order or the sheet paths differ");
    return 0;
}
