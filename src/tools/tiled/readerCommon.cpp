/*
 * Turns the values of a Tiled file into checked ones and fills in what external tilesets and
 * object templates contribute. The check functions raise Refusal at the place they are given and
 * otherwise change nothing; the count checks are meant to run before the new item is added.
 * ExternalTilesets and ObjectTemplates keep parsed files by path, so a path named again costs no
 * second read. ObjectTemplates::complete draws on both and may append a tileset to the map;
 * applyFields comes after it, since it replaces whatever is still unset by a default.
 */
#include "tiled/readerCommon.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "core/dataFile.h"

namespace tiled::reader {

// Defined by the two format readers.
void readTsxTileset(const std::string& path, const std::string& text, Tileset& tileset, Warnings& warnings);
void readTsjTileset(const std::string& path, const std::string& text, Tileset& tileset, Warnings& warnings);
ObjectTemplate readTxTemplate(const std::string& path, const std::string& text);
ObjectTemplate readTjTemplate(const std::string& path, const std::string& text);

// Works on the text of the paths alone, so the file need not exist and links are not followed.
// "maps/a.tmx" naming "../tiles/b.tsx" gives "tiles/b.tsx". Normalising matters because resolved
// paths are compared as strings, as cache keys and as a tileset's sourcePath.
std::string resolve(const std::string& referringFile, const std::string& path) {
    const std::filesystem::path named(path);
    if (named.is_absolute()) return named.lexically_normal().string();
    return (std::filesystem::path(referringFile).parent_path() / named).lexically_normal().string();
}

std::optional<Rgba> parseColour(const std::string& text) {
    std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Every character is checked first because std::stoul would throw on a pair without digits and
    // quietly stop at a bad second character.
    for (char character : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(character))) return std::nullopt;
    }
    const auto byte = [&hex](std::size_t at) {
        return static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16));
    };
    Rgba colour;
    std::size_t at = 0;
    // Eight digits put alpha first: "#80FF0000" gives a = 128, r = 255, g = 0, b = 0. With six
    // digits alpha keeps Rgba's default of 255.
    if (hex.size() == 8) {
        colour.a = byte(0);
        at = 2;
    }
    colour.r = byte(at);
    colour.g = byte(at + 2);
    colour.b = byte(at + 4);
    return colour;
}

// Stops at the first value that fails. Passing it guarantees sides of at least 1, which
// checkLayerCount relies on when it divides by the number of cells.
void checkHeader(const TiledMap& map, const HeaderPlaces& places) {
    if (map.orientation != "orthogonal") {
        throw Refusal(places.orientation,
                      "orientation \"" + map.orientation + "\" is not supported: rooms are orthogonal maps");
    }
    if (map.infinite) {
        throw Refusal(places.infinite,
                      "infinite maps are not supported: a room has a fixed size (Map > Map Properties > "
                      "Infinite off)");
    }
    if (!map.renderOrder.empty() && map.renderOrder != "right-down") {
        throw Refusal(places.renderOrder, "render order \"" + map.renderOrder + "\" is not supported: use right-down");
    }
    const auto outside = [](int value, int largest) { return value < 1 || value > largest; };
    if (outside(map.width, kMaxMapSide) || outside(map.height, kMaxMapSide)) {
        // The refusal points at the width when that is out of range, even if the height is too;
        // the message gives both.
        throw Refusal(outside(map.width, kMaxMapSide) ? places.width : places.height,
                      "map size " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                          " is not from 1 to " + std::to_string(kMaxMapSide) + " tiles a side");
    }
    if (outside(map.tileWidth, kMaxTileSide) || outside(map.tileHeight, kMaxTileSide)) {
        throw Refusal(outside(map.tileWidth, kMaxTileSide) ? places.tileWidth : places.tileHeight,
                      "tile size " + std::to_string(map.tileWidth) + " x " + std::to_string(map.tileHeight) +
                          " is not from 1 to " + std::to_string(kMaxTileSide) + " pixels a side");
    }
}

void checkParallax(const SourcePos& where, const std::string& kind, const std::string& name, float x, float y) {
    if (x != 1.0f || y != 1.0f) {
        throw Refusal(where, kind + " \"" + name + "\" has a parallax factor other than 1, which a room cannot hold");
    }
}

// Sorts pointers, so the objects keep their places in the vector and only orderInLayer changes.
// Objects at y 30, 10, 10 get the orders 2, 0, 1: the stable sort keeps the two equal ones in file
// order. Objects before `first` are untouched.
void sortTopDown(std::vector<MapObject>& objects, std::size_t first) {
    std::vector<MapObject*> layer;
    for (std::size_t index = first; index < objects.size(); ++index) layer.push_back(&objects[index]);
    std::stable_sort(layer.begin(), layer.end(), [](const MapObject* a, const MapObject* b) { return a->y < b->y; });
    for (std::size_t order = 0; order < layer.size(); ++order) layer[order]->orderInLayer = static_cast<int>(order);
}

Rgba multiply(const Rgba& a, const Rgba& b) {
    const auto times = [](std::uint8_t x, std::uint8_t y) {
        // Adding 127 before dividing rounds to the nearest step: 128 x 128 = 16384 gives 64. White
        // leaves the other colour as it is, since (255 x v + 127) / 255 is v.
        return static_cast<std::uint8_t>((static_cast<int>(x) * static_cast<int>(y) + 127) / 255);
    };
    return Rgba{times(a.r, b.r), times(a.g, b.g), times(a.b, b.b), times(a.a, b.a)};
}

std::string readText(const std::string& path, const SourcePos& referredFrom, const std::string& what) {
    std::string text;
    // A returned problem means failure; its reason goes into the refusal, which points at the
    // place naming the file rather than at the file itself.
    if (const std::optional<dataFile::Problem> problem = dataFile::readAll(path, text, kMaxMapFileBytes, "a " + what)) {
        throw Refusal(referredFrom, "cannot read " + what + " \"" + path + "\": " + problem->reason);
    }
    return text;
}

// The reference stays valid while more tilesets are read, because std::map does not move its
// entries. Warnings of a file are added on its first read only.
const Tileset& ExternalTilesets::read(const std::string& path, const SourcePos& referredFrom, Warnings& warnings) {
    if (const auto known = byPath.find(path); known != byPath.end()) return known->second;
    // The kind is told by the name, before anything is read.
    const std::string extension = std::filesystem::path(path).extension().string();
    const bool xml = extension == ".tsx" || extension == ".xml";
    if (!xml && extension != ".tsj" && extension != ".json") {
        throw Refusal(referredFrom, "tileset \"" + path + "\" is neither .tsx nor .tsj");
    }
    const std::string text = readText(path, referredFrom, "tileset");
    Tileset tileset;
    tileset.sourcePath = path;
    if (xml) {
        readTsxTileset(path, text, tileset, warnings);
    } else {
        readTsjTileset(path, text, tileset, warnings);
    }
    // Stored only after the parse has succeeded, so a refused file leaves no half-filled entry
    // behind.
    return byPath.emplace(path, std::move(tileset)).first->second;
}

// What the object gives itself wins, value by value, over the template. The map changes only when
// the template's tile is used and its tileset is not there yet.
void ObjectTemplates::complete(ObjectFields& own, const std::string& path, const SourcePos& referredFrom, TiledMap& map,
                               ExternalTilesets& externals, Warnings& warnings) {
    auto known = byPath.find(path);
    if (known == byPath.end()) {
        const std::string extension = std::filesystem::path(path).extension().string();
        const bool xml = extension == ".tx" || extension == ".xml";
        if (!xml && extension != ".tj" && extension != ".json") {
            throw Refusal(referredFrom, "template \"" + path + "\" is neither .tx nor .tj");
        }
        // Sized before it is read, so that the budget is never read past.
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(path, unknown);
        // The subtraction cannot wrap, since bytesRead is kept at or below kMaxTemplateBytes.
        // Where the size cannot be told, readText is left to give the reason.
        if (!unknown && size > kMaxTemplateBytes - bytesRead) {
            throw Refusal(referredFrom, "template \"" + path +
                                            "\" is not read: with it, the map's templates would hold " +
                                            std::to_string(bytesRead + size) + " bytes, more than the " +
                                            std::to_string(kMaxTemplateBytes) + " a map's templates may hold");
        }
        const std::string text = readText(path, referredFrom, "template");
        // The file may have grown since its size was asked, so the sum is capped at the budget to
        // keep the subtraction above valid.
        bytesRead += std::min<std::uintmax_t>(text.size(), kMaxTemplateBytes - bytesRead);
        known = byPath.emplace(path, xml ? readTxTemplate(path, text) : readTjTemplate(path, text)).first;
    }
    const ObjectTemplate& objectTemplate = known->second;
    const ObjectFields& base = objectTemplate.object;
    if (!own.width) own.width = base.width;
    if (!own.height) own.height = base.height;
    if (!own.rotation) own.rotation = base.rotation;
    if (!own.visible) own.visible = base.visible;
    if (!own.properties.exit) own.properties.exit = base.properties.exit;
    if (!own.properties.variants) own.properties.variants = base.properties.variants;
    // An object with its own tile or shape needs nothing of the template's tile, so no tileset is
    // added to the map for it.
    if (own.gid || own.shape) return;
    own.shape = base.shape;
    if (!base.gid) return;
    if (objectTemplate.tilesetPath.empty()) {
        throw Refusal(referredFrom, "template \"" + path + "\" shows a tile but names no tileset");
    }
    const auto inMap = std::find_if(map.tilesets.begin(), map.tilesets.end(), [&](const Tileset& tileset) {
        return tileset.sourcePath == objectTemplate.tilesetPath;
    });
    int firstGid = 0;
    if (inMap != map.tilesets.end()) {
        firstGid = inMap->firstGid;
    } else {
        // These checks come before push_back because they count the new tileset on top of those
        // the map already has.
        checkTilesetCount(map, referredFrom);
        // A copy, because the first id set below belongs to this map's list and must not alter the
        // cached tileset.
        Tileset tileset = externals.read(objectTemplate.tilesetPath, referredFrom, warnings);
        tileset.firstGid = 1;
        // The first id lies past the range of every tileset in the map: one that starts at 1 with
        // 100 tiles leaves 101 as the next.
        for (const Tileset& other : map.tilesets)
            tileset.firstGid = std::max(tileset.firstGid, other.firstGid + other.tileCount);
        checkTileset(tileset);
        checkDescribedTiles(map, tileset, referredFrom);
        firstGid = tileset.firstGid;
        map.tilesets.push_back(std::move(tileset));
    }
    // The tile's number within its tileset is carried over to the map's numbering and the flip
    // flags are put back. Tile id 0x80000005 with a template first id of 1 is tile 4; with a map
    // first id of 101 it becomes 105, flag kept: 0x80000069.
    const std::uint32_t tileId = (*base.gid & ~kFlagBits) - static_cast<std::uint32_t>(objectTemplate.tilesetFirstGid);
    own.gid = (static_cast<std::uint32_t>(firstGid) + tileId) | (*base.gid & kFlagBits);
}

// A hidden layer hides the object whatever its own visibility says; an object that says nothing
// follows its layer.
void applyFields(MapObject& object, const ObjectFields& fields, bool layerVisible) {
    object.width = fields.width.value_or(0.0f);
    object.height = fields.height.value_or(0.0f);
    object.rotation = fields.rotation.value_or(0.0f);
    object.gid = fields.gid.value_or(0);
    object.layerVisible = layerVisible && fields.visible.value_or(true);
    object.properties = fields.properties;
    // A tile id outranks a named shape, and an object with neither is a rectangle.
    object.shape = object.gid != 0 ? ObjectShape::Tile : fields.shape.value_or(ObjectShape::Rectangle);
}

void checkTilesetCount(const TiledMap& map, const SourcePos& where) {
    // Refuses at the limit itself, as one more is about to be added: with 1023 tilesets another
    // passes, with 1024 it does not.
    if (map.tilesets.size() >= kMaxTilesets) {
        throw Refusal(where, "the map has more than " + std::to_string(kMaxTilesets) + " tilesets");
    }
}

void checkDescribedTiles(const TiledMap& map, const Tileset& tileset, const SourcePos& where) {
    // The new tileset is counted apart from the map's, so it must not be in the list yet or its
    // tiles would count twice.
    std::size_t described = tileset.tiles.size();
    for (const Tileset& other : map.tilesets) described += other.tiles.size();
    if (described > kMaxDescribedTiles) {
        throw Refusal(
            where, "the map's tilesets describe more than " + std::to_string(kMaxDescribedTiles) + " tiles one by one");
    }
}

void checkLayerCount(const TiledMap& map, const SourcePos& where) {
    const std::size_t cells = static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height);
    // The added 1 stands for the layer about to be stored. The budget is in cells, so a map with
    // half the sides may have four times the layers. The header must have been checked, as the
    // message divides by the cells.
    if ((map.layers.size() + 1) * cells > kMaxLayerCells) {
        throw Refusal(where, "the map's visible tile layers hold more than " + std::to_string(kMaxLayerCells) +
                                 " cells in all (" + std::to_string(kMaxLayerCells / cells) + " layers of its size)");
    }
}

void checkObjectCount(const TiledMap& map, const SourcePos& where) {
    if (map.objects.size() >= kMaxObjects) {
        throw Refusal(where, "the map has more than " + std::to_string(kMaxObjects) + " objects");
    }
}

void checkGroupDepth(int depth, const SourcePos& where) {
    // A depth equal to the limit still passes.
    if (depth > kMaxGroupDepth) {
        throw Refusal(where, "groups are nested more than " + std::to_string(kMaxGroupDepth) + " deep");
    }
}

// Checks sizes, distances, first id and counts in turn, and points each refusal at the tileset's
// own place. Image size and alignment are not looked at here.
void checkTileset(const Tileset& tileset) {
    const std::string name = "tileset \"" + tileset.name + "\"";
    if (tileset.tileWidth < 1 || tileset.tileHeight < 1 || tileset.tileWidth > kMaxTileSide ||
        tileset.tileHeight > kMaxTileSide) {
        throw Refusal(tileset.where, name + " has tile size " + std::to_string(tileset.tileWidth) + " x " +
                                         std::to_string(tileset.tileHeight) + ", not from 1 to " +
                                         std::to_string(kMaxTileSide));
    }
    if (tileset.margin < 0 || tileset.spacing < 0)
        throw Refusal(tileset.where, name + " has a negative margin or spacing");
    if (tileset.margin > kMaxPixelOffset || tileset.spacing > kMaxPixelOffset ||
        std::abs(tileset.offsetX) > kMaxPixelOffset || std::abs(tileset.offsetY) > kMaxPixelOffset) {
        throw Refusal(tileset.where, name + " has a margin, spacing or tile offset past " +
                                         std::to_string(kMaxPixelOffset) + " pixels");
    }
    // tilesetOf compares first ids as unsigned numbers, where a negative one would become huge and
    // never be found.
    if (tileset.firstGid < 1) throw Refusal(tileset.where, name + " has a first tile id below 1");
    // A sheet the game reads holds at most this many tiles (of one pixel).
    constexpr int kMaxTiles = 4096 * 4096;
    if (tileset.tileCount > kMaxTiles || tileset.columns > kMaxTiles) {
        throw Refusal(tileset.where, name + " declares more than " + std::to_string(kMaxTiles) + " tiles or columns");
    }
}

}  // namespace tiled::reader
