// Turning a Tiled map into a room file that the game draws as Tiled draws the map, with the sprite
// sheets it needs. Everything is built in memory first, so a refused map writes nothing.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tiled/pixels.h"
#include "tiled/tiledMap.h"

namespace tiled {

// A sheet the room names: an existing image used as it is, or pixels still to be written.
struct RoomSheet {
    std::string path;    // as the room names it (relative to the working directory)
    bool write = false;  // false: an existing file, or an identical image already at `path`
    Pixels pixels;
};

struct ImportedRoom {
    nlohmann::ordered_json room;
    std::string text;  // the room file as written
    std::vector<RoomSheet> sheets;
    int exitMask = 0;  // 1 up, 2 right, 4 down, 8 left
};

// Builds the room of `map`. New sheets get deterministic names in sheetsDir; paths in the room are
// relative to the working directory. Raises Refusal for what a room cannot hold, and for a room the
// game would refuse (past its budgets for one room file).
ImportedRoom buildRoom(const TiledMap& map, const std::string& sheetsDir, Warnings& warnings);

// Writes the new sheets, then the room (each through a temporary file and a rename).
// Raises Refusal naming the file that cannot be written.
void writeRoom(const ImportedRoom& imported, const std::string& roomPath);

// A path as the room files name it: relative to the working directory where that is shorter.
std::string roomRelative(const std::string& path);

}  // namespace tiled
