#include "tiledImport.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/dataFile.h"
#include "core/jsonRead.h"
#include "tiled/importer.h"
#include "tiled/tiledMap.h"
#include "tilemap/mapFile.h"
#include "toolWorld.h"

void importFuzzedMap(const std::string& mapPath, const uint8_t* data, std::size_t size) {
    toolWorld::writeInput(mapPath, data, size);
    toolWorld::clear("out");
    tiled::Warnings warnings;
    try {
        const tiled::TiledMap map = tiled::readMap(mapPath, warnings);
        const tiled::ImportedRoom room = tiled::buildRoom(map, "out/sheets", warnings);
        tiled::writeRoom(room, "out/room.json");
    } catch (const tiled::Refusal&) {
        return;  // refused, with its line: the answer to most inputs
    }
    // What was written is a room the game reads whole, within its budgets.
    std::string text;
    toolWorld::require(!dataFile::readAll("out/room.json", text, mapFile::kMaxRoomFileBytes),
                       "the written room is a regular file within the game's byte budget");
    const nlohmann::json document = jsonRead::parseText(text);
    const mapFile::RoomTiles room = mapFile::readRoomTiles(document);
    toolWorld::require(static_cast<int>(room.rows.size()) == room.height, "the written room has a row for each map row");
}
