// Turning a room file into a Tiled map that Tiled draws as the game draws the room: one tileset per
// sheet (marked "variants" when it holds several cells, of which the map shows the first), one tile
// layer per layer depth, layers drawn whole as image-collection tiles, doors as rectangle objects
// with an "exit" property on a hidden object layer.
#pragma once

#include <string>

#include "tiled/diagnostics.h"

namespace tiled {

enum class MapFormat { Tmx, Tmj };

// The map's text for a room read from roomPath, with image paths relative to mapPath's folder.
// Raises Refusal for a room file the game cannot load.
std::string exportRoom(const std::string& roomPath, const std::string& mapPath, MapFormat format, Warnings& warnings);

}  // namespace tiled
