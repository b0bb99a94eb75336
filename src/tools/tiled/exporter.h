// Turning a room file into a Tiled map that Tiled draws as the game draws the room: one external
// tileset (.tsx) per sheet, shared by the maps of a folder (marked "variants" when it holds several
// cells, of which the map shows the first; a door sheet with "exit" on every tile), one tile layer per
// layer depth named by what it holds, layers drawn whole as image-collection tiles, doors as
// rectangle objects with an "exit" property on a hidden object layer.
#pragma once

#include <string>
#include <vector>

#include "tiled/diagnostics.h"

namespace tiled {

enum class MapFormat { Tmx, Tmj };

struct ExportedFile {
    std::string path;
    std::string text;
};

// A map to write at `path`, with the tileset files it needs that are not there yet.
struct ExportedMap {
    std::string path;
    std::string text;
    std::vector<ExportedFile> tilesets;        // new .tsx files beside the map
    std::vector<std::string> sharedTilesets;   // .tsx files already there, holding the same tileset
    std::vector<std::string> firstCellSheets;  // sheets of several cells: Tiled shows the first
    std::vector<std::string> inputs;           // the room and the sheets read for it
};

// The map for a room read from roomPath, to be written at mapPath, with image paths relative to its
// folder. The map carries the property "cairnholtExport", a hash of its own text, which tells a map
// written by this tool, and never since changed, from every other file. Raises Refusal for a room
// file the game cannot load.
ExportedMap exportRoom(const std::string& roomPath, const std::string& mapPath, MapFormat format, Warnings& warnings);

// True when the file at `path` is a map exactly as exportRoom wrote it.
bool writtenByExport(const std::string& path);

// Writes the new tilesets and the map, all or none of them (see fileWrite::writeFiles).
void writeExport(const ExportedMap& exported);

}  // namespace tiled
