// What the two map readers share: the checks of a map's header, colour and flag parsing, paths
// relative to the file that names them.
#pragma once

#include <optional>
#include <string>

#include "tiled/tiledMap.h"

namespace tiled::reader {

inline constexpr int kMaxMapSide = 256;
inline constexpr int kMaxTileSide = 4096;

// A path named in `referringFile`, resolved against that file's folder.
std::string resolve(const std::string& referringFile, const std::string& path);

// "#AARRGGBB", "#RRGGBB" or the same without "#"; nullopt when it is none of these.
std::optional<Rgba> parseColour(const std::string& text);

// The checks every map gets once its header is read: orientation, render order, finite, sizes.
void checkHeader(const TiledMap& map);

// A group's or layer's parallax factors must be 1: a room does not scroll its layers apart.
void checkParallax(const SourcePos& where, const std::string& kind, const std::string& name, float x, float y);

// What a group hands down to the layers inside it: opacity and tint multiply, offsets add, and a
// hidden group hides everything in it.
struct GroupState {
    float opacity = 1.0f;
    Rgba tint;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    bool visible = true;
};

// Tiled draws an object layer "topdown" by default: by y, ties in file order. Renumbers the
// drawing order of the objects from `first` on accordingly.
void sortTopDown(std::vector<MapObject>& objects, std::size_t first);

// Multiplies the colours as Tiled combines a group's tint with its children's.
Rgba multiply(const Rgba& a, const Rgba& b);

// Reads an external tileset (.tsx or .tsj/.json) into `tileset`, keeping its firstGid.
void readExternalTileset(const std::string& path, const SourcePos& referredFrom, Tileset& tileset, Warnings& warnings);

// Raises Refusal when the tileset's sizes are out of range or its grid is inconsistent.
void checkTileset(const Tileset& tileset);

// The whole text of a file; Refusal naming `referredFrom` when it cannot be read.
std::string readText(const std::string& path, const SourcePos& referredFrom, const std::string& what);

}  // namespace tiled::reader
