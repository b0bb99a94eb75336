/*
 * Picks the reader by the file's extension, case included, and puts the tilesets in the order that
 * tilesetOf's binary search depends on.
 */
#include "tiled/tiledMap.h"

#include <algorithm>
#include <filesystem>

namespace tiled {
namespace reader {
TiledMap readTmx(const std::string& path, Warnings& warnings);
TiledMap readTmj(const std::string& path, Warnings& warnings);
}  // namespace reader

TiledMap readMap(const std::string& path, Warnings& warnings) {
    const std::string extension = std::filesystem::path(path).extension().string();
    TiledMap map;
    if (extension == ".tmx" || extension == ".xml") {
        map = reader::readTmx(path, warnings);
    } else if (extension == ".tmj" || extension == ".json") {
        map = reader::readTmj(path, warnings);
    } else {
        throw Refusal(SourcePos{path, 0, 0}, "not a Tiled map: expected a .tmx or .tmj file");
    }
    // Needed whatever order the reader left, as templates may have appended tilesets.
    std::stable_sort(map.tilesets.begin(), map.tilesets.end(),
                     [](const Tileset& a, const Tileset& b) { return a.firstGid < b.firstGid; });
    return map;
}

const Tileset* tilesetOf(const TiledMap& map, std::uint32_t gid) {
    // The last tileset (in increasing firstGid) that starts at or before the id.
    const std::uint32_t id = gid & ~kFlagBits;
    // upper_bound finds the first tileset starting after the id, so the one before it is the
    // answer. With first ids 1 and 101, id 100 gives the first and 101 the second; id 0 gives
    // null.
    const auto after =
        std::upper_bound(map.tilesets.begin(), map.tilesets.end(), id, [](std::uint32_t value, const Tileset& tileset) {
            return value < static_cast<std::uint32_t>(tileset.firstGid);
        });
    return after == map.tilesets.begin() ? nullptr : &*(after - 1);
}

}  // namespace tiled
