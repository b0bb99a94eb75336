// Turning a Tiled map into a room file that the game draws as Tiled draws the map, with the sprite
// sheets it needs. Everything is built in memory first, so a refused map writes nothing.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fileWrite.h"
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
    std::string text;  // the room file as written
    std::vector<RoomSheet> sheets;
    int exitMask = 0;  // 1 up, 2 right, 4 down, 8 left
};

// Builds the room of `map`. New sheets get deterministic names in sheetsDir; paths in the room are
// relative to the working directory. Raises Refusal for what a room cannot hold, and for a room the
// game would refuse (past its budgets for one room file). Tile objects drawn from a fraction of a
// pixel are each named as an error, then refused together, or with roundPositions moved to the
// nearest pixel with a warning each.
ImportedRoom buildRoom(const TiledMap& map, const std::string& sheetsDir, Warnings& warnings,
                       bool roundPositions = false);

// Writes the new sheets, the room and the files `alongside` (the configuration it is listed in), all
// or none of them (see fileWrite::writeFiles); a folder made for them goes again when they are not.
// Raises NotWritten naming the file that cannot be written.
void writeRoom(const ImportedRoom& imported, const std::string& roomPath,
               const std::vector<fileWrite::Output>& alongside = {});

// The sheets a room file names (its default texture and every layer's), as written in it; empty
// where the file cannot be read as a room.
std::vector<std::string> sheetsNamedBy(const std::string& roomPath);

// True for a sheet named as import names the sheets it writes, by its pixels
// ("stone-3-9b429dae.png"), whose pixels still match its name: a sheet import wrote, unchanged since.
bool isImportedSheet(const std::string& path);

// A path as the room files name it: relative to the working directory where that is shorter.
std::string roomRelative(const std::string& path);

// roomRelative for many paths against the working directory as it was when this was made, each
// distinct path resolved once (an import names the same few sheets for every tile).
class RoomPaths {
public:
    RoomPaths();
    const std::string& of(const std::string& path);

private:
    std::filesystem::path workingDirectory;
    std::unordered_map<std::string, std::string> known;
};

}  // namespace tiled
