// A Tiled map as the importer needs it, whichever file format it came from: the map's grid, its
// tilesets with the image of every tile, its visible tile layers flattened out of their groups
// with the opacity, tint and offset they are drawn with, and the objects of its object layers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tiled/diagnostics.h"

namespace tiled {

// Tiled keeps the flip flags in the top bits of a global tile id.
inline constexpr std::uint32_t kFlipHorizontal = 0x80000000u;
inline constexpr std::uint32_t kFlipVertical = 0x40000000u;
inline constexpr std::uint32_t kFlipDiagonal = 0x20000000u;
inline constexpr std::uint32_t kRotateHexagonal = 0x10000000u;
inline constexpr std::uint32_t kFlagBits = kFlipHorizontal | kFlipVertical | kFlipDiagonal | kRotateHexagonal;

// The custom properties the tool reads; every other property is ignored.
struct TileProperties {
    std::optional<int> exit;       // "exit": door side 0 up, 1 right, 2 down, 3 left
    std::optional<bool> variants;  // "variants": the tiles are interchangeable
};

struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Rgba&) const = default;
};

struct AnimationFrame {
    int tileId = 0;
    int duration = 0;  // milliseconds
};

// One tile of a tileset that says more than its place in the tileset image.
struct TileInfo {
    SourcePos where;
    TileProperties properties;
    std::string imagePath;  // image-collection tile: its own image (resolved path)
    SourcePos imageWhere;   // where the file names it
    int imageWidth = 0;
    int imageHeight = 0;
    std::optional<int> firstFrame;       // animated: the tile id of the first frame
    std::vector<AnimationFrame> frames;  // animated: every frame, in order
};

struct Tileset {
    SourcePos where;
    std::string sourcePath;  // the external tileset's file (resolved path), empty for an embedded one
    std::string name;
    int firstGid = 1;
    int tileWidth = 0;
    int tileHeight = 0;
    int margin = 0;
    int spacing = 0;
    int columns = 0;
    int tileCount = 0;
    std::string imagePath;  // empty for an image collection (resolved path)
    SourcePos imageWhere;   // where the file names it
    int imageWidth = 0;
    int imageHeight = 0;
    std::optional<Rgba> transparentColour;
    int offsetX = 0;
    int offsetY = 0;
    std::string objectAlignment;  // where a tile object's position lies on its image; empty: bottom-left
    TileProperties properties;
    std::map<int, TileInfo> tiles;
};

struct TileLayer {
    SourcePos where;
    std::string name;
    float opacity = 1.0f;  // the layer's and its groups', multiplied
    Rgba tint;             // the same for the tint colours
    float offsetX = 0.0f;  // the layer's and its groups', added
    float offsetY = 0.0f;
    std::vector<std::uint32_t> gids;  // width x height, right-down, flags included
    // Where each cell's value is written, by the gids' index, in the layer's file; empty where the
    // data holds no text a cell (base64), the layer's own place standing for every cell.
    std::vector<SourcePlace> cellPlaces;

    SourcePos cellWhere(std::size_t cell) const {
        if (cell >= cellPlaces.size()) return where;
        return SourcePos{where.file, cellPlaces[cell].line, cellPlaces[cell].column};
    }
};

enum class ObjectShape { Rectangle, Ellipse, Point, Polygon, Polyline, Text, Tile };

struct MapObject {
    SourcePos where;
    int id = 0;
    ObjectShape shape = ObjectShape::Rectangle;
    float x = 0.0f;  // the object layer's offsets included
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float rotation = 0.0f;  // degrees
    std::uint32_t gid = 0;
    TileProperties properties;
    bool layerVisible = true;
    // How a visible tile object is drawn: between the tile layers before and after its layer, in
    // its layer's drawing order, with its layer's opacity and tint.
    int tileLayersBefore = 0;
    int orderInLayer = 0;
    float opacity = 1.0f;
    Rgba tint;
};

struct TiledMap {
    SourcePos where;
    std::string path;
    std::string orientation;
    std::string renderOrder;
    bool infinite = false;
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::vector<Tileset> tilesets;  // in increasing firstGid
    std::vector<TileLayer> layers;  // visible tile layers, bottom first
    std::vector<MapObject> objects;
};

// Reads a map from a .tmx (XML) or .tmj/.json (JSON) file, its external tilesets with it.
// Raises Refusal for a file that cannot be read or holds what the importer cannot take.
TiledMap readMap(const std::string& path, Warnings& warnings);

// The tileset holding a global tile id (flags cleared), or null.
const Tileset* tilesetOf(const TiledMap& map, std::uint32_t gid);

}  // namespace tiled
