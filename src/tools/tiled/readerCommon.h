// What the two map readers share: the checks of a map's header, colour and flag parsing, paths
// relative to the file that names them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "dungeon/layout.h"
#include "tiled/tiledMap.h"
#include "tilemap/mapFile.h"

namespace tiled::reader {

using mapFile::kMaxMapSide;
using mapFile::kMaxTileSide;
// Budgets that keep a small hostile map from exhausting memory or time; no map a room can come from
// nears them. A map or tileset file may be as long as the game's configuration may be.
inline constexpr std::size_t kMaxMapFileBytes = kMaxConfigurationBytes;
// Cells of all tile layers together: sixteen layers (the layers one tile may have) of the largest map.
inline constexpr std::size_t kMaxLayerCells = std::size_t{mapFile::kMaxTileLayers} * kMaxMapSide * kMaxMapSide;
inline constexpr std::size_t kMaxObjects = std::size_t{1} << 16;
inline constexpr std::size_t kMaxTilesets = 1024;
// Tiles described one by one (properties, own images, animations) in all the map's tilesets.
inline constexpr std::size_t kMaxDescribedTiles = std::size_t{1} << 18;
// Bytes of all the object templates one map reads, each file counted as often as it is named by
// another path (a link): a template holds one object, a few hundred bytes.
inline constexpr std::uintmax_t kMaxTemplateBytes = std::uintmax_t{4} << 20;
// Groups inside groups: Tiled's own maps nest a few deep.
inline constexpr int kMaxGroupDepth = 64;
// Margins, spacings and offsets past this many pixels put every tile outside any room.
inline constexpr int kMaxPixelOffset = 1 << 22;

// A path named in `referringFile`, resolved against that file's folder.
std::string resolve(const std::string& referringFile, const std::string& path);

// "#AARRGGBB", "#RRGGBB" or the same without "#"; nullopt when it is none of these.
std::optional<Rgba> parseColour(const std::string& text);

// Where each value of a map's header stands, for the refusals of checkHeader; a reader that knows
// no finer place gives the map's own to all.
struct HeaderPlaces {
    SourcePos orientation, infinite, renderOrder, width, height, tileWidth, tileHeight;
    static HeaderPlaces all(const SourcePos& where) { return {where, where, where, where, where, where, where}; }
};

// The checks every map gets once its header is read: orientation, render order, finite, sizes.
void checkHeader(const TiledMap& map, const HeaderPlaces& places);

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

// External tilesets (.tsx or .tsj/.json) of one map, each file read and parsed once however many
// tilesets of the map name it.
class ExternalTilesets {
public:
    // The tileset in the file at path, its firstGid left to the caller.
    const Tileset& read(const std::string& path, const SourcePos& referredFrom, Warnings& warnings);

private:
    std::map<std::string, Tileset> byPath;
};

// An object's values as its file gives them; what is not given comes from its template, if any.
struct ObjectFields {
    std::optional<float> width, height, rotation;
    std::optional<bool> visible;
    std::optional<std::uint32_t> gid;  // flags included
    std::optional<ObjectShape> shape;  // a shape the file names: ellipse, point, polygon, polyline, text
    TileProperties properties;
};

// An object template (.tx or .tj): its object, and the tileset its tile id counts in.
struct ObjectTemplate {
    ObjectFields object;
    std::string tilesetPath;  // resolved; empty where the template names no tileset
    int tilesetFirstGid = 1;
};

// The object templates of one map, each file read once.
class ObjectTemplates {
public:
    // Fills in what `own` leaves out from the template at path, as Tiled detaches a template: a
    // tile of the template's tileset is renumbered into the map, which gets that tileset (after
    // its own) where it lacks it.
    void complete(ObjectFields& own, const std::string& path, const SourcePos& referredFrom, TiledMap& map,
                  ExternalTilesets& externals, Warnings& warnings);

private:
    std::map<std::string, ObjectTemplate> byPath;
    std::uintmax_t bytesRead = 0;  // within kMaxTemplateBytes
};

// Sets an object's size, rotation, tile, shape, visibility and properties from its fields.
void applyFields(MapObject& object, const ObjectFields& fields, bool layerVisible);

// Raises Refusal when one more tileset, tile layer or object would pass the budgets above.
void checkTilesetCount(const TiledMap& map, const SourcePos& where);
// Raises Refusal when the map's tilesets with this one describe more than kMaxDescribedTiles tiles.
void checkDescribedTiles(const TiledMap& map, const Tileset& tileset, const SourcePos& where);
void checkLayerCount(const TiledMap& map, const SourcePos& where);
void checkObjectCount(const TiledMap& map, const SourcePos& where);
// Raises Refusal for groups nested past kMaxGroupDepth.
void checkGroupDepth(int depth, const SourcePos& where);

// Raises Refusal when the tileset's sizes are out of range or its grid is inconsistent.
void checkTileset(const Tileset& tileset);

// The whole text of a regular file of at most kMaxMapFileBytes; Refusal naming `referredFrom` and
// the reason when it cannot be read. Never blocks on a FIFO or device.
std::string readText(const std::string& path, const SourcePos& referredFrom, const std::string& what);

}  // namespace tiled::reader
