#include "tiled/importer.h"

#include "core/dataFile.h"
#include "core/dataPaths.h"
#include "core/jsonRead.h"
#include "tiled/fileWrite.h"
#include "tiled/readerCommon.h"
#include "tilemap/buildBudget.h"
#include "tilemap/mapFile.h"
#include "tilemap/plainRoomText.h"
#include "tilemap/roomTemplate.h"
#include "tilemap/roomWriter.h"
#include "tilemap/sheetStore.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace tiled {
namespace {

// A written sheet larger than this a side could not be uploaded as one texture on common GPUs.
constexpr int kMaxSheetSide = 16384;

// "W x H".
std::string sizeText(long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// --- Tile images ---

// Decoded images by path and transparent colour: each file is read and decoded once per import, and
// the pixels held stay within what the game decodes for a whole dungeon.
class ImageStore {
public:
    const Pixels& get(const std::string& path, const std::optional<Rgba>& transparent, const SourcePos& namedAt) {
        const std::string key =
            path + (transparent ? "#" + std::to_string(transparent->r) + "," + std::to_string(transparent->g) + "," +
                                      std::to_string(transparent->b)
                                : "");
        if (const auto found = images.find(key); found != images.end()) return *found->second;
        const Pixels& decoded = file(path, namedAt);
        if (!transparent) return decoded;
        charge(decoded, path, namedAt);
        auto keyed = std::make_unique<Pixels>(decoded);
        makeTransparent(*keyed, *transparent);
        return *images.emplace(key, std::move(keyed)).first->second;
    }

private:
    const Pixels& file(const std::string& path, const SourcePos& namedAt) {
        if (const auto found = images.find(path); found != images.end()) return *found->second;
        std::string problem;
        std::optional<Pixels> pixels = loadPixels(path, &problem, &pixelsLeft);
        if (!pixels) throw Refusal(namedAt, "cannot read the image \"" + path + "\": " + problem);
        return *images.emplace(path, std::make_unique<Pixels>(std::move(*pixels))).first->second;
    }

    void charge(const Pixels& image, const std::string& path, const SourcePos& namedAt) {
        const std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
        if (pixels > pixelsLeft) {
            throw Refusal(namedAt, "the image \"" + path + "\" with another transparent colour would pass the " +
                                       std::to_string(kMaxDecodedSheetPixels) + " pixels an import may decode");
        }
        pixelsLeft -= pixels;
    }

    std::map<std::string, std::unique_ptr<Pixels>> images;
    std::uint64_t pixelsLeft = kMaxDecodedSheetPixels;
};

// Where one tile's pixels lie: a rectangle of a decoded image.
struct TileSource {
    const Pixels* image = nullptr;
    const std::string* imagePath = nullptr;  // the tileset's or tile's, which the map keeps
    int x = 0, y = 0, width = 0, height = 0;
    bool wholeImage = false;  // the rectangle is the whole file
};

int columnsOf(const Tileset& tileset, const Pixels& image) {
    if (tileset.columns > 0) return tileset.columns;
    return (image.width - 2 * tileset.margin + tileset.spacing) / (tileset.tileWidth + tileset.spacing);
}

int rowsOf(const Tileset& tileset, const Pixels& image) {
    return (image.height - 2 * tileset.margin + tileset.spacing) / (tileset.tileHeight + tileset.spacing);
}

// The tiles the tileset holds; every tile a room can use lies in an image within the sheet budget.
int tileCountOf(const Tileset& tileset, const Pixels& image) {
    if (tileset.tileCount > 0) return tileset.tileCount;
    const long long count = static_cast<long long>(std::max(0, columnsOf(tileset, image))) *
                            static_cast<long long>(std::max(0, rowsOf(tileset, image)));
    return static_cast<int>(std::min<long long>(count, kMaxSheetPixels));
}

TileSource sourceOf(const Tileset& tileset, int tileId, ImageStore& images, const SourcePos& usedAt) {
    TileSource source;
    if (!tileset.imagePath.empty()) {
        source.image = &images.get(tileset.imagePath, tileset.transparentColour, tileset.imageWhere);
        source.imagePath = &tileset.imagePath;
        const int columns = columnsOf(tileset, *source.image);
        if (columns < 1 || tileId < 0 || tileId >= tileCountOf(tileset, *source.image)) {
            throw Refusal(usedAt, "tile " + std::to_string(tileId) + " is not in tileset \"" + tileset.name + "\"");
        }
        // Wide arithmetic: the declared columns and count need not fit the image.
        const long long x = tileset.margin + static_cast<long long>(tileId % columns) *
                                                 (static_cast<long long>(tileset.tileWidth) + tileset.spacing);
        const long long y = tileset.margin + static_cast<long long>(tileId / columns) *
                                                 (static_cast<long long>(tileset.tileHeight) + tileset.spacing);
        if (x >= source.image->width || y >= source.image->height) {
            throw Refusal(usedAt, "tile " + std::to_string(tileId) + " of tileset \"" + tileset.name +
                                      "\" lies outside its image");
        }
        source.x = static_cast<int>(x);
        source.y = static_cast<int>(y);
        source.width = tileset.tileWidth;
        source.height = tileset.tileHeight;
        source.wholeImage = source.x == 0 && source.y == 0 && source.width == source.image->width &&
                            source.height == source.image->height && !tileset.transparentColour;
        return source;
    }
    const auto tile = tileset.tiles.find(tileId);
    if (tile == tileset.tiles.end() || tile->second.imagePath.empty()) {
        throw Refusal(usedAt,
                      "tile " + std::to_string(tileId) + " of image collection \"" + tileset.name + "\" has no image");
    }
    source.image = &images.get(tile->second.imagePath, std::nullopt, tile->second.imageWhere);
    source.imagePath = &tile->second.imagePath;
    source.width = source.image->width;
    source.height = source.image->height;
    source.wholeImage = true;
    return source;
}

// --- Placements: every tile of every layer, where Tiled draws it ---

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool intersects(const Rect& other) const {
        return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
    }
};

// What every placement of one tile in one tile layer shares, or a tile object's own.
struct PlacedTile {
    // What it is, for messages: a tile of a layer or a tile object.
    const TileLayer* layer = nullptr;
    const MapObject* object = nullptr;
    const Tileset* tileset = nullptr;
    int tileId = 0;
    float opacity = 1.0f;
    Rgba tint;
    TileSource source;
    std::optional<int> exit;
};

struct Placement {
    const PlacedTile* tile = nullptr;
    // Tiled's drawing order: layer by layer (tile layer k in slot 2k + 1, an object layer that
    // follows k tile layers in slot 2k), right-down within a tile layer, in drawing order within
    // an object layer (sourceRow).
    int slot = 0;
    int sourceColumn = 0;
    int sourceRow = 0;
    std::uint32_t cell = 0;  // a layer's tile: its index in the layer's cells
    Rect drawn;              // map pixels
    bool flipH = false, flipV = false, flipD = false;
    SourcePos where() const { return tile->object != nullptr ? tile->object->where : tile->layer->cellWhere(cell); }
    std::string what() const {
        if (tile->object != nullptr) return "tile object " + std::to_string(tile->object->id);
        return "a tile of layer \"" + tile->layer->name + "\" at column " + std::to_string(sourceColumn) + ", row " +
               std::to_string(sourceRow);
    }
    bool plain() const { return !flipH && !flipV && !flipD && tile->opacity >= 1.0f && tile->tint == Rgba{}; }
    auto order() const { return std::tie(slot, sourceRow, sourceColumn); }
};

// The tile's own pixels with its flips, opacity and tint baked in.
Pixels render(const TileSource& source, const Placement& placement) {
    Pixels pixels = cut(*source.image, source.x, source.y, source.width, source.height);
    if (placement.flipH || placement.flipV || placement.flipD) {
        pixels = flipped(pixels, placement.flipH, placement.flipV, placement.flipD);
    }
    applyOpacityAndTint(pixels, placement.tile->opacity, placement.tile->tint);
    return pixels;
}

// A position or offset in whole pixels; past kMaxPixelOffset it lies outside any room.
int wholePixels(float value, const SourcePos& where, const std::string& what) {
    if (std::fabs(value) > static_cast<float>(reader::kMaxPixelOffset)) {
        throw Refusal(where, what + " lies more than " + std::to_string(reader::kMaxPixelOffset) +
                                 " pixels away, outside any room");
    }
    if (value != std::floor(value))
        throw Refusal(where, what + " lies at a fraction of a pixel, which a room cannot hold");
    return static_cast<int>(value);
}

int wholeOffset(float value, const TileLayer& layer, const char* axis) {
    if (value != std::floor(value)) {
        throw Refusal(layer.where, "layer \"" + layer.name + "\" has " + axis +
                                       " offset of a fraction of a pixel, which a room cannot hold");
    }
    return wholePixels(value, layer.where, "layer \"" + layer.name + "\" with " + axis + " offset");
}

// The first frame of an animated tile stands in for it, as Tiled draws it when not playing.
int shownTileId(const Tileset& tileset, int tileId, const SourcePos& usedAt, std::set<const TileInfo*>& warned,
                Warnings& warnings) {
    const auto tile = tileset.tiles.find(tileId);
    if (tile == tileset.tiles.end() || !tile->second.firstFrame) return tileId;
    if (warned.insert(&tile->second).second) {
        warnings.add(usedAt,
                     "tile " + std::to_string(tileId) + " of tileset \"" + tileset.name +
                         "\" is animated: imported as its first frame, its frames kept in the room's \"animations\"");
    }
    return *tile->second.firstFrame;
}

// The frames of an animated tile as the room keeps them for the game to play one day: each frame's
// image and the cell of it, and its duration. Empty for a tile that is not animated.
ordered_json framesOf(const Tileset& tileset, int tileId, ImageStore& images, RoomPaths& paths,
                      const SourcePos& usedAt) {
    ordered_json frames = ordered_json::array();
    const auto tile = tileset.tiles.find(tileId);
    if (tile == tileset.tiles.end()) return frames;
    for (const AnimationFrame& frame : tile->second.frames) {
        const TileSource source = sourceOf(tileset, frame.tileId, images, usedAt);
        frames.push_back({{"sprite", paths.of(*source.imagePath)},
                          {"cell", {source.x, source.y, source.width, source.height}},
                          {"duration", frame.duration}});
    }
    return frames;
}

// Whether a tile is marked "variants", by itself or by its tileset.
bool markedVariant(const Tileset& tileset, int tileId) {
    const auto tile = tileset.tiles.find(tileId);
    if (tile != tileset.tiles.end() && tile->second.properties.variants) return *tile->second.properties.variants;
    return tileset.properties.variants.value_or(false);
}

std::optional<int> tileExit(const Tileset& tileset, int tileId) {
    const auto tile = tileset.tiles.find(tileId);
    if (tile != tileset.tiles.end() && tile->second.properties.exit) return tile->second.properties.exit;
    return tileset.properties.exit;
}

// Where a tile object's position lies on its image, as fractions of its width and height.
std::pair<float, float> alignmentOf(const Tileset& tileset, const SourcePos& where) {
    const std::string& alignment = tileset.objectAlignment;
    if (alignment.empty() || alignment == "unspecified" || alignment == "bottomleft") return {0.0f, 1.0f};
    const std::pair<const char*, std::pair<float, float>> known[] = {
        {"topleft", {0.0f, 0.0f}}, {"top", {0.5f, 0.0f}},   {"topright", {1.0f, 0.0f}}, {"left", {0.0f, 0.5f}},
        {"center", {0.5f, 0.5f}},  {"right", {1.0f, 0.5f}}, {"bottom", {0.5f, 1.0f}},   {"bottomright", {1.0f, 1.0f}}};
    for (const auto& [name, fractions] : known) {
        if (alignment == name) return fractions;
    }
    throw Refusal(where, "tileset \"" + tileset.name + "\" has object alignment \"" + alignment + "\"");
}

// What becomes of tile objects drawn from a fraction of a pixel.
struct Rounding {
    bool round = false;  // moved to the nearest pixel, with a warning each; else refused
    int refused = 0;
};

// A position in pixels as Tiled writes it: "34", "34.5".
std::string pixelText(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// A tile object of a visible object layer, drawn as Tiled draws it: its image at its own size,
// placed by the tileset's object alignment.
Placement tileObjectPlacement(const TiledMap& map, const MapObject& object, ImageStore& images,
                              std::set<const TileInfo*>& animationsWarned, Rounding& rounding, Warnings& warnings,
                              std::deque<PlacedTile>& placedTiles) {
    const std::string name = "tile object " + std::to_string(object.id);
    const Tileset* tileset = tilesetOf(map, object.gid);
    if (tileset == nullptr) throw Refusal(object.where, name + " uses a tile id that no tileset holds");
    PlacedTile& tile = placedTiles.emplace_back();
    Placement placement;
    placement.tile = &tile;
    placement.slot = 2 * object.tileLayersBefore;
    placement.sourceRow = object.orderInLayer;
    tile.object = &object;
    tile.tileset = tileset;
    tile.tileId = static_cast<int>((object.gid & ~kFlagBits) - static_cast<std::uint32_t>(tileset->firstGid));
    placement.flipH = (object.gid & kFlipHorizontal) != 0;
    placement.flipV = (object.gid & kFlipVertical) != 0;
    tile.opacity = object.opacity;
    tile.tint = object.tint;
    tile.exit = object.properties.exit ? object.properties.exit : tileExit(*tileset, tile.tileId);
    const int shown = shownTileId(*tileset, tile.tileId, object.where, animationsWarned, warnings);
    tile.source = sourceOf(*tileset, shown, images, object.where);
    const float width = object.width > 0.0f ? object.width : static_cast<float>(tile.source.width);
    const float height = object.height > 0.0f ? object.height : static_cast<float>(tile.source.height);
    if (object.rotation != 0.0f) throw Refusal(object.where, name + " is rotated, which a room cannot draw");
    if (width != static_cast<float>(tile.source.width) || height != static_cast<float>(tile.source.height)) {
        throw Refusal(object.where, name + " is drawn at another size than its image's, which a room cannot draw");
    }
    const auto [alignX, alignY] = alignmentOf(*tileset, object.where);
    float left = object.x - alignX * width + static_cast<float>(tileset->offsetX);
    float top = object.y - alignY * height + static_cast<float>(tileset->offsetY);
    if (left != std::floor(left) || top != std::floor(top)) {
        const float roundedLeft = std::floor(left + 0.5f);
        const float roundedTop = std::floor(top + 0.5f);
        const std::string at = "(" + pixelText(left) + ", " + pixelText(top) + ")";
        if (rounding.round) {
            warnings.add(object.where, name + " is drawn from " + at + ", a fraction of a pixel: moved to (" +
                                           pixelText(roundedLeft) + ", " + pixelText(roundedTop) + ")");
        } else {
            // Every such object is named in one run; the map is refused once all are found.
            warnings.list.push_back(
                findingAt(Severity::Error, object.where,
                          name + " is drawn from " + at + ", a fraction of a pixel, which a room cannot hold"));
            ++rounding.refused;
        }
        left = roundedLeft;
        top = roundedTop;
    }
    placement.drawn = Rect{wholePixels(left, object.where, name), wholePixels(top, object.where, name),
                           tile.source.width, tile.source.height};
    return placement;
}

// Every tile of every layer and every tile object, in drawing order; what each shows in placedTiles.
std::vector<Placement> collectPlacements(const TiledMap& map, ImageStore& images, RoomPaths& paths, bool roundPositions,
                                         ordered_json& animations, Warnings& warnings,
                                         std::deque<PlacedTile>& placedTiles) {
    Rounding rounding{roundPositions};
    std::vector<Placement> placements;
    std::size_t drawnCells = 0;
    for (const TileLayer& layer : map.layers) {
        drawnCells += static_cast<std::size_t>(std::count_if(
            layer.gids.begin(), layer.gids.end(), [](std::uint32_t gid) { return (gid & ~kFlagBits) != 0; }));
    }
    placements.reserve(drawnCells);
    std::set<const TileInfo*> animationsWarned;
    std::set<const Tileset*> sizesWarned;
    // Door sheets: tilesets of which some tile marked "variants" carries "exit". The game draws any
    // cell of such a sheet where one is painted, so every marked tile of it looks like that door.
    std::map<const Tileset*, bool> doorSheets;
    std::set<std::pair<const Tileset*, int>> doorsWarned;
    for (int layerIndex = 0; layerIndex < static_cast<int>(map.layers.size()); ++layerIndex) {
        const TileLayer& layer = map.layers[static_cast<std::size_t>(layerIndex)];
        const int offsetX = wholeOffset(layer.offsetX, layer, "an x");
        const int offsetY = wholeOffset(layer.offsetY, layer, "a y");
        // What every cell of the layer showing one tile shares, worked out (and warned of) where the
        // layer first shows it; a later cell adds only its place, flips and animation cell.
        struct Shown {
            const PlacedTile* tile = nullptr;
            std::optional<std::size_t> animation;  // index in animations
        };
        std::unordered_map<std::uint32_t, Shown> shownTiles;  // by global tile id without flags
        // The tile's first showing in the layer, at cell (column, row).
        const auto firstShowing = [&](std::uint32_t gid, int column, int row, std::size_t cell) {
            const SourcePos cellWhere = layer.cellWhere(cell);
            const Tileset* tileset = tilesetOf(map, gid);
            if (tileset == nullptr) {
                throw Refusal(cellWhere, "layer \"" + layer.name + "\" uses tile id " +
                                             std::to_string(gid & ~kFlagBits) + ", which no tileset holds");
            }
            if ((gid & kRotateHexagonal) != 0) {
                throw Refusal(cellWhere, "layer \"" + layer.name + "\" uses the hexagonal rotation flag");
            }
            PlacedTile& tile = placedTiles.emplace_back();
            Shown shown{&tile, std::nullopt};
            tile.layer = &layer;
            tile.tileset = tileset;
            tile.tileId = static_cast<int>((gid & ~kFlagBits) - static_cast<std::uint32_t>(tileset->firstGid));
            tile.opacity = layer.opacity;
            tile.tint = layer.tint;
            tile.exit = tileExit(*tileset, tile.tileId);
            const auto [sheet, added] = doorSheets.emplace(tileset, false);
            if (added) {
                sheet->second = std::any_of(tileset->tiles.begin(), tileset->tiles.end(), [&](const auto& tile) {
                    return tile.second.properties.exit.has_value() && markedVariant(*tileset, tile.first);
                });
            }
            if (!tile.exit && sheet->second && markedVariant(*tileset, tile.tileId) &&
                doorsWarned.emplace(tileset, tile.tileId).second) {
                warnings.add(tileset->where, "tile " + std::to_string(tile.tileId) + " of tileset \"" + tileset->name +
                                                 "\" has no \"exit\", though other tiles of it do: painted at "
                                                 "column " +
                                                 std::to_string(column) + ", row " + std::to_string(row) +
                                                 " of layer \"" + layer.name +
                                                 "\", it marks no door (give it \"exit\" as the others have)");
            }
            const int shownId = shownTileId(*tileset, tile.tileId, cellWhere, animationsWarned, warnings);
            tile.source = sourceOf(*tileset, shownId, images, cellWhere);
            // One entry for each animated tile of a layer, listing every cell that shows it.
            if (ordered_json frames = framesOf(*tileset, tile.tileId, images, paths, cellWhere); !frames.empty()) {
                shown.animation = animations.size();
                animations.push_back(
                    {{"layer", layer.name}, {"tiles", ordered_json::array()}, {"frames", std::move(frames)}});
            }
            if (!tileset->imagePath.empty() &&
                (tileset->tileWidth != map.tileWidth || tileset->tileHeight != map.tileHeight) &&
                sizesWarned.insert(tileset).second) {
                warnings.add(tileset->where,
                             "tileset \"" + tileset->name + "\" has tiles of " + std::to_string(tileset->tileWidth) +
                                 " x " + std::to_string(tileset->tileHeight) + ", not the map's " +
                                 std::to_string(map.tileWidth) + " x " + std::to_string(map.tileHeight) +
                                 ": imported as Tiled draws them, from the cell's bottom-left");
            }
            return shown;
        };
        for (int row = 0; row < map.height; ++row) {
            for (int column = 0; column < map.width; ++column) {
                const std::size_t cell = static_cast<std::size_t>(row * map.width + column);
                const std::uint32_t gid = layer.gids[cell];
                if ((gid & ~kFlagBits) == 0) continue;
                auto known = shownTiles.find(gid & ~kFlagBits);
                if (known == shownTiles.end()) {
                    known = shownTiles.emplace(gid & ~kFlagBits, firstShowing(gid, column, row, cell)).first;
                } else if ((gid & kRotateHexagonal) != 0) {
                    throw Refusal(layer.cellWhere(cell),
                                  "layer \"" + layer.name + "\" uses the hexagonal rotation flag");
                }
                const Shown& shown = known->second;
                if (shown.animation) animations[*shown.animation]["tiles"].push_back({column, row});
                Placement& placement = placements.emplace_back();
                placement.tile = shown.tile;
                placement.slot = 2 * layerIndex + 1;
                placement.sourceColumn = column;
                placement.sourceRow = row;
                placement.cell = static_cast<std::uint32_t>(cell);
                placement.flipH = (gid & kFlipHorizontal) != 0;
                placement.flipV = (gid & kFlipVertical) != 0;
                placement.flipD = (gid & kFlipDiagonal) != 0;
                int width = shown.tile->source.width;
                int height = shown.tile->source.height;
                if (placement.flipD) std::swap(width, height);
                // Tiled draws a tile from its cell's bottom-left corner, moved by the offsets.
                placement.drawn =
                    Rect{column * map.tileWidth + offsetX + shown.tile->tileset->offsetX,
                         (row + 1) * map.tileHeight - height + offsetY + shown.tile->tileset->offsetY, width, height};
            }
        }
    }
    const std::size_t layerTiles = placements.size();
    for (const MapObject& object : map.objects) {
        if (object.shape == ObjectShape::Tile && object.layerVisible) {
            placements.push_back(
                tileObjectPlacement(map, object, images, animationsWarned, rounding, warnings, placedTiles));
            const Placement& placed = placements.back();
            if (ordered_json frames = framesOf(*placed.tile->tileset, placed.tile->tileId, images, paths, object.where);
                !frames.empty()) {
                animations.push_back(
                    {{"object", object.id}, {"at", {placed.drawn.x, placed.drawn.y}}, {"frames", std::move(frames)}});
            }
        }
    }
    if (rounding.refused > 0) {
        throw Refusal(map.where, std::to_string(rounding.refused) +
                                     " tile object(s) lie at a fraction of a pixel, as named above: give --round "
                                     "to move them to the nearest pixel");
    }
    // The layers' tiles come in drawing order already; the objects go in among them.
    const auto inOrder = [](const Placement& a, const Placement& b) { return a.order() < b.order(); };
    const auto objects = placements.begin() + static_cast<std::ptrdiff_t>(layerTiles);
    std::stable_sort(objects, placements.end(), inOrder);
    std::inplace_merge(placements.begin(), objects, placements.end(), inOrder);
    return placements;
}

// --- Sheets ---

std::string sanitised(const std::string& text) {
    std::string out;
    for (char character : text) {
        const bool plain = std::isalnum(static_cast<unsigned char>(character)) || character == '-' || character == '_';
        out.push_back(plain ? character : '_');
    }
    return out.empty() ? std::string("tiles") : out;
}

std::string hexHash(std::uint64_t hash) {
    std::ostringstream text;
    text << std::hex;
    text.width(8);
    text.fill('0');
    text << (hash & 0xffffffffull);
    return text.str();
}

class SheetBook {
public:
    SheetBook(std::string directory, SourcePos where, RoomPaths& paths)
        : where(std::move(where)), directory(std::move(directory)), paths(paths) {}

    // The room's path of an existing image file used as it is.
    std::string existing(const std::string& imagePath, const Pixels& image) {
        const std::string& path = paths.of(imagePath);
        if (existingPaths.insert(path).second) charge(image, path);
        return path;
    }

    // The room's path of a sheet with these pixels: named after `stem` and the pixels, so that the
    // same picture always gets the same name, and a different picture never takes it over.
    std::string generated(const std::string& stem, const Pixels& pixels) {
        const std::uint64_t hash = pixelHash(pixels);
        if (const auto known = byHash.find(hash); known != byHash.end()) {
            for (std::size_t index : known->second) {
                if (pictures[index] == pixels) return sheets[index].path;
            }
        }
        if (static_cast<std::uint64_t>(pixels.width) * static_cast<std::uint64_t>(pixels.height) > kMaxSheetPixels) {
            throw Refusal(where, "a sheet of " + sizeText(pixels.width, pixels.height) +
                                     " pixels would be needed, more than the " + std::to_string(kMaxSheetPixels) +
                                     " pixels the game reads from one sheet");
        }
        const std::string base = sanitised(stem) + "-" + hexHash(hash);
        for (int attempt = 1;; ++attempt) {
            const std::string name = base + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".png";
            const std::string path = paths.of((fs::path(directory) / name).string());
            if (takenPaths.count(path) != 0) continue;
            bool write = true;
            if (fs::exists(path)) {
                const std::optional<Pixels> there = loadPixels(path);
                if (!there || !(*there == pixels)) continue;  // a different picture: never overwritten
                write = false;                                // the same picture: used as it is
            }
            takenPaths.insert(path);
            charge(pixels, path);
            byHash[hash].push_back(sheets.size());
            pictures.push_back(pixels);
            sheets.push_back(RoomSheet{path, write, write ? pixels : Pixels{}});
            return path;
        }
    }

    std::vector<RoomSheet> take() { return std::move(sheets); }

private:
    // The game decodes every sheet of a dungeon within one pixel budget: a room past it alone could
    // never show its sheets.
    void charge(const Pixels& image, const std::string& path) {
        pixelsUsed += static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
        if (pixelsUsed > kMaxDecodedSheetPixels) {
            throw Refusal(SourcePos{path, 0, 0}, "the room's sheets would hold more than the " +
                                                     std::to_string(kMaxDecodedSheetPixels) +
                                                     " pixels the game decodes for a whole dungeon");
        }
    }

    SourcePos where;  // the map's
    std::uint64_t pixelsUsed = 0;
    std::set<std::string> existingPaths;
    std::string directory;
    RoomPaths& paths;
    std::vector<RoomSheet> sheets;
    std::vector<Pixels> pictures;  // of each sheet, for comparing new ones
    std::map<std::uint64_t, std::vector<std::size_t>> byHash;
    std::set<std::string> takenPaths;
};

// The tiles of a tileset that are interchangeable with `tileId`, in id order; empty when the tile
// is not marked "variants".
std::vector<int> variantGroupOf(const Tileset& tileset, int tileId, const Pixels* image) {
    const auto marked = [&tileset](int id) { return markedVariant(tileset, id); };
    if (!marked(tileId)) return {};
    std::vector<int> group;
    if (!tileset.imagePath.empty()) {
        const int count = image != nullptr ? tileCountOf(tileset, *image) : 0;
        for (int id = 0; id < count; ++id) {
            if (marked(id)) group.push_back(id);
        }
    } else {
        for (const auto& [id, info] : tileset.tiles) {
            if (!info.imagePath.empty() && marked(id)) group.push_back(id);
        }
    }
    return group;
}

struct Cell {
    int column = 0;
    int row = 0;
    bool operator<(const Cell& other) const { return std::tie(row, column) < std::tie(other.row, other.column); }
};

// One layer of a room tile: its sheet (an index into the room's sheet paths) and whether it is
// drawn whole.
struct RoomLayer {
    std::uint32_t sheet = 0;
    bool raw = false;
};

struct RoomTile {
    std::optional<int> exit;
    bool covered = false;  // under a layer drawn whole from another tile
};

// The placements of a list (by index) that lie in each cell, in the list's order: a cell's run of
// `indices` starts at starts[cell] and ends at starts[cell + 1].
struct CellLists {
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> indices;
    std::span<const std::uint32_t> at(std::size_t cell) const {
        return std::span<const std::uint32_t>(indices).subspan(starts[cell], starts[cell + 1] - starts[cell]);
    }
};

class RoomBuilder {
public:
    RoomBuilder(const TiledMap& map, const std::string& sheetsDir, bool roundPositions, Warnings& warnings)
        : map(map),
          roundPositions(roundPositions),
          warnings(warnings),
          book(sheetsDir, map.where, paths),
          tiles(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height)) {}

    ImportedRoom build() {
        const std::vector<Placement> placements =
            collectPlacements(map, images, paths, roundPositions, animations, warnings, placedTiles);
        const Rect mapRect{0, 0, map.width * map.tileWidth, map.height * map.tileHeight};
        std::vector<const Placement*> inCell;
        std::vector<const Placement*> large;
        for (const Placement& placement : placements) {
            if (!placement.drawn.intersects(mapRect)) {
                warnings.add(placement.where(), placement.what() + " is drawn wholly outside the map; left out");
                continue;
            }
            (fitsOneCell(placement.drawn) ? inCell : large).push_back(&placement);
        }
        std::vector<Region> regions = mergeRegions(large);
        byCell = listByCell(inCell);
        refuseLayersPastTheGamesBudgets(regions, inCell);
        for (const Region& region : regions) buildRegion(region, inCell, byCell);
        inCellSheets.assign(inCell.size(), 0);
        for (std::size_t index = 0; index < inCell.size(); ++index) {
            const Placement& placement = *inCell[index];
            const Cell cell = cellOf(placement.drawn);
            if (tileAt(cell).covered) continue;  // drawn into its region's picture
            inCellSheets[index] = cellSheetIndex(placement);
            if (placement.tile->exit && !markExit(cell, *placement.tile->exit))
                refuseExits(cell, *placement.tile->exit, placement.where());
        }
        applyObjectDoors();
        return finish();
    }

private:
    CellLists listByCell(const std::vector<const Placement*>& inCell) const {
        CellLists lists;
        lists.starts.assign(tiles.size() + 1, 0);
        std::vector<std::uint32_t> cells(inCell.size());
        for (std::size_t index = 0; index < inCell.size(); ++index) {
            const Cell cell = cellOf(inCell[index]->drawn);
            cells[index] = static_cast<std::uint32_t>(cell.row) * static_cast<std::uint32_t>(map.width) +
                           static_cast<std::uint32_t>(cell.column);
            ++lists.starts[cells[index] + 1];
        }
        for (std::size_t cell = 0; cell < tiles.size(); ++cell) lists.starts[cell + 1] += lists.starts[cell];
        lists.indices.resize(inCell.size());
        std::vector<std::uint32_t> next(lists.starts.begin(), lists.starts.end() - 1);
        for (std::size_t index = 0; index < inCell.size(); ++index)
            lists.indices[next[cells[index]]++] = static_cast<std::uint32_t>(index);
        return lists;
    }

    struct Region {
        int column = 0, row = 0, columns = 0, rows = 0;  // cells, clipped to the map
        std::vector<const Placement*> members;
        Rect pixels(const TiledMap& map) const {
            return Rect{column * map.tileWidth, row * map.tileHeight, columns * map.tileWidth, rows * map.tileHeight};
        }
    };

    // Every tile inside one cell that no region covers is a layer of its own: where those alone pass
    // the game's budgets for a tile or a room, the room is refused before any sheet is drawn.
    void refuseLayersPastTheGamesBudgets(const std::vector<Region>& regions,
                                         const std::vector<const Placement*>& inCell) {
        std::vector<bool> covered(tiles.size(), false);
        for (const Region& region : regions) {
            for (int row = region.row; row < region.row + region.rows; ++row) {
                for (int column = region.column; column < region.column + region.columns; ++column) {
                    covered[static_cast<std::size_t>(row) * static_cast<std::size_t>(map.width) +
                            static_cast<std::size_t>(column)] = true;
                }
            }
        }
        std::vector<int> layers(tiles.size(), 0);
        std::size_t total = regions.size();
        for (const Placement* placement : inCell) {
            const Cell cell = cellOf(placement->drawn);
            const std::size_t at = static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(map.width) +
                                   static_cast<std::size_t>(cell.column);
            if (covered[at]) continue;
            ++total;
            if (++layers[at] > mapFile::kMaxTileLayers) {
                throw Refusal(placement->where(), "the room would be refused by the game: the tile at column " +
                                                      std::to_string(cell.column) + ", row " +
                                                      std::to_string(cell.row) + " would have more than the " +
                                                      std::to_string(mapFile::kMaxTileLayers) +
                                                      " layers a tile may have");
            }
        }
        if (total > kMaxRoomLayers) {
            throw Refusal(map.where, "the room would be refused by the game: it would have " + std::to_string(total) +
                                         " layers, more than the " + std::to_string(kMaxRoomLayers) +
                                         " a room may have");
        }
    }

    bool fitsOneCell(const Rect& drawn) const {
        const int column = floorDiv(drawn.x, map.tileWidth);
        const int row = floorDiv(drawn.y, map.tileHeight);
        return column >= 0 && row >= 0 && column < map.width && row < map.height &&
               drawn.right() <= (column + 1) * map.tileWidth && drawn.bottom() <= (row + 1) * map.tileHeight;
    }

    static int floorDiv(int value, int divisor) {
        return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
    }

    Cell cellOf(const Rect& drawn) const {
        return Cell{floorDiv(drawn.x, map.tileWidth), floorDiv(drawn.y, map.tileHeight)};
    }

    RoomTile& tileAt(const Cell& cell) {
        return tiles[static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(map.width) +
                     static_cast<std::size_t>(cell.column)];
    }

    // The cells a drawn rectangle touches, clipped to the map.
    Region coverOf(const Rect& drawn) const {
        const int left = std::max(0, floorDiv(drawn.x, map.tileWidth));
        const int top = std::max(0, floorDiv(drawn.y, map.tileHeight));
        const int right = std::min(map.width, floorDiv(drawn.right() - 1, map.tileWidth) + 1);
        const int bottom = std::min(map.height, floorDiv(drawn.bottom() - 1, map.tileHeight) + 1);
        return Region{left, top, right - left, bottom - top, {}};
    }

    // Large tiles whose cells overlap share one region, repeatedly, until no two regions overlap. Each
    // round paints every region's cells into a grid and joins the regions that meet in a cell; a
    // joined region keeps the place and first member of the earliest of its parts.
    std::vector<Region> mergeRegions(const std::vector<const Placement*>& large) const {
        std::vector<Region> regions;
        for (const Placement* placement : large) {
            Region region = coverOf(placement->drawn);
            region.members.push_back(placement);
            regions.push_back(std::move(region));
        }
        while (!regions.empty()) {
            std::vector<std::size_t> parent(regions.size());
            for (std::size_t index = 0; index < parent.size(); ++index) parent[index] = index;
            const auto root = [&parent](std::size_t index) {
                while (parent[index] != index) index = parent[index] = parent[parent[index]];
                return index;
            };
            std::vector<std::size_t> owner(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height),
                                           SIZE_MAX);
            bool joined = false;
            for (std::size_t index = 0; index < regions.size(); ++index) {
                const Region& region = regions[index];
                for (int row = region.row; row < region.row + region.rows; ++row) {
                    for (int column = region.column; column < region.column + region.columns; ++column) {
                        std::size_t& cell = owner[static_cast<std::size_t>(row) * static_cast<std::size_t>(map.width) +
                                                  static_cast<std::size_t>(column)];
                        if (cell == SIZE_MAX) {
                            cell = index;
                            continue;
                        }
                        const std::size_t first = root(cell);
                        const std::size_t second = root(index);
                        if (first == second) continue;
                        parent[std::max(first, second)] = std::min(first, second);
                        joined = true;
                    }
                }
            }
            if (!joined) return regions;
            std::vector<Region> next;
            std::vector<std::size_t> slot(regions.size(), SIZE_MAX);
            for (std::size_t index = 0; index < regions.size(); ++index) {
                const std::size_t group = root(index);
                Region& part = regions[index];
                if (slot[group] == SIZE_MAX) {
                    slot[group] = next.size();
                    next.push_back(std::move(part));
                    continue;
                }
                Region& whole = next[slot[group]];
                const int left = std::min(whole.column, part.column);
                const int top = std::min(whole.row, part.row);
                const int right = std::max(whole.column + whole.columns, part.column + part.columns);
                const int bottom = std::max(whole.row + whole.rows, part.row + part.rows);
                whole.column = left;
                whole.row = top;
                whole.columns = right - left;
                whole.rows = bottom - top;
                whole.members.insert(whole.members.end(), part.members.begin(), part.members.end());
            }
            regions = std::move(next);
        }
        return regions;
    }

    // A region becomes one layer drawn whole on its top-left tile, the tiles it covers left empty.
    // A lone large tile keeps its own image and the anchor tile its other layers; anything more is
    // drawn into one picture of the region, in Tiled's order.
    void buildRegion(const Region& region, const std::vector<const Placement*>& inCell, const CellLists& byCell) {
        const Rect area = region.pixels(map);
        const Cell anchor{region.column, region.row};
        std::vector<std::uint32_t> inside;
        for (int row = region.row; row < region.row + region.rows; ++row) {
            for (int column = region.column; column < region.column + region.columns; ++column) {
                const std::span<const std::uint32_t> here =
                    byCell.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(map.width) +
                              static_cast<std::size_t>(column));
                inside.insert(inside.end(), here.begin(), here.end());
            }
        }
        std::sort(inside.begin(), inside.end());
        std::vector<const Placement*> smallInside;
        bool onlyAtAnchor = true;
        for (const std::uint32_t index : inside) {
            const Placement* placement = inCell[index];
            smallInside.push_back(placement);
            const Cell cell = cellOf(placement->drawn);
            if (cell.column != anchor.column || cell.row != anchor.row) onlyAtAnchor = false;
        }
        for (int row = region.row; row < region.row + region.rows; ++row) {
            for (int column = region.column; column < region.column + region.columns; ++column) {
                tileAt(Cell{column, row}).covered = true;
            }
        }
        const std::size_t anchorIndex = static_cast<std::size_t>(anchor.row) * static_cast<std::size_t>(map.width) +
                                        static_cast<std::size_t>(anchor.column);
        std::vector<RoomLayer>& anchorLayers = regionLayers[anchorIndex];
        const SourcePos where = region.members.front()->where();
        for (const Placement* member : region.members) {
            if (member->tile->exit) setExit(anchor, *member->tile->exit, where);
        }
        for (const Placement* placement : smallInside) {
            if (placement->tile->exit) setExit(anchor, *placement->tile->exit, where);
        }
        const Placement& lone = *region.members.front();
        const bool simple = region.members.size() == 1 && onlyAtAnchor && lone.drawn.x == area.x &&
                            lone.drawn.y == area.y && lone.drawn.right() <= area.right() &&
                            lone.drawn.bottom() <= area.bottom();
        if (simple) {
            std::vector<const Placement*> layers = smallInside;
            layers.push_back(&lone);
            std::stable_sort(layers.begin(), layers.end(),
                             [](const Placement* a, const Placement* b) { return a->order() < b->order(); });
            for (const Placement* placement : layers) {
                if (placement == &lone) {
                    anchorLayers.push_back(RoomLayer{sheetIndex(wholeSheet(lone)), true});
                } else {
                    anchorLayers.push_back(RoomLayer{cellSheetIndex(*placement), false});
                }
            }
            return;
        }
        if (area.width > kMaxSheetSide || area.height > kMaxSheetSide ||
            static_cast<std::uint64_t>(area.width) * static_cast<std::uint64_t>(area.height) > kMaxSheetPixels) {
            throw Refusal(where, "the tiles drawn over columns " + std::to_string(region.column) + " to " +
                                     std::to_string(region.column + region.columns - 1) + ", rows " +
                                     std::to_string(region.row) + " to " +
                                     std::to_string(region.row + region.rows - 1) + " would make one picture of " +
                                     sizeText(area.width, area.height) + " pixels, more than the " +
                                     std::to_string(kMaxSheetPixels) + " pixels the game reads from one sheet");
        }
        std::vector<const Placement*> drawn = smallInside;
        drawn.insert(drawn.end(), region.members.begin(), region.members.end());
        std::stable_sort(drawn.begin(), drawn.end(),
                         [](const Placement* a, const Placement* b) { return a->order() < b->order(); });
        Pixels picture(area.width, area.height);
        for (const Placement* placement : drawn) {
            blendOver(picture, render(placement->tile->source, *placement), placement->drawn.x - area.x,
                      placement->drawn.y - area.y);
        }
        const std::string stem = fs::path(map.path).stem().string() + "-region-" + std::to_string(region.column) + "-" +
                                 std::to_string(region.row);
        anchorLayers.assign(1, RoomLayer{sheetIndex(book.generated(stem, picture)), true});
    }

    // A large tile's own image, drawn from the anchor's corner; the original file where it is
    // used unchanged and lies inside the map.
    std::string wholeSheet(const Placement& placement) {
        const Rect mapRect{0, 0, map.width * map.tileWidth, map.height * map.tileHeight};
        const bool inside = placement.drawn.right() <= mapRect.right() && placement.drawn.bottom() <= mapRect.bottom();
        if (placement.plain() && placement.tile->source.wholeImage && inside)
            return book.existing(*placement.tile->source.imagePath, *placement.tile->source.image);
        Pixels pixels = render(placement.tile->source, placement);
        if (!inside) {
            pixels = cut(pixels, 0, 0, std::min(pixels.width, mapRect.right() - placement.drawn.x),
                         std::min(pixels.height, mapRect.bottom() - placement.drawn.y));
        }
        return book.generated(placement.tile->tileset->name + "-" + std::to_string(placement.tile->tileId), pixels);
    }

    // The index of a sheet path the room names, each distinct path given the next on first use.
    std::uint32_t sheetIndex(const std::string& path) {
        const auto [known, added] = sheetIndices.emplace(path, static_cast<std::uint32_t>(sheetPaths.size()));
        if (added) sheetPaths.push_back(path);
        return known->second;
    }

    // cellSheet's index, worked out once for each look of a tile in a cell (a look that warns is
    // worked out each time, so that it warns each time).
    std::uint32_t cellSheetIndex(const Placement& placement) {
        const Cell cell = cellOf(placement.drawn);
        const CellLook look{
            placement.tile, static_cast<std::uint8_t>(placement.flipH | placement.flipV << 1 | placement.flipD << 2),
            placement.drawn.x - cell.column * map.tileWidth, placement.drawn.y - cell.row * map.tileHeight};
        if (const auto known = cellSheets.find(look); known != cellSheets.end()) return known->second;
        const std::size_t warned = warnings.list.size();
        const std::uint32_t sheet = sheetIndex(cellSheet(placement));
        if (warnings.list.size() == warned) cellSheets.emplace(look, sheet);
        return sheet;
    }

    // The sheet of a tile drawn inside one cell: one cell, or a row of cells for "variants".
    std::string cellSheet(const Placement& placement) {
        const Cell cell = cellOf(placement.drawn);
        const int insideX = placement.drawn.x - cell.column * map.tileWidth;
        const int insideY = placement.drawn.y - cell.row * map.tileHeight;
        const bool fillsCell = insideX == 0 && insideY == 0 && placement.drawn.width == map.tileWidth &&
                               placement.drawn.height == map.tileHeight;
        const std::vector<int>& group =
            variantGroup(*placement.tile->tileset, placement.tile->tileId, placement.tile->source.image);
        if (!group.empty()) {
            if (const std::optional<std::string> sheet = variantSheet(placement, group, insideX, insideY))
                return *sheet;
        }
        if (fillsCell && placement.plain() && placement.tile->source.wholeImage) {
            return book.existing(*placement.tile->source.imagePath, *placement.tile->source.image);
        }
        Pixels cellPixels(map.tileWidth, map.tileHeight);
        place(cellPixels, render(placement.tile->source, placement), insideX, insideY);
        return book.generated(placement.tile->tileset->name + "-" + std::to_string(placement.tile->tileId), cellPixels);
    }

    std::optional<std::string> variantSheet(const Placement& placement, const std::vector<int>& group, int insideX,
                                            int insideY) {
        const Tileset& tileset = *placement.tile->tileset;
        // The tileset image itself is the sheet where its grid is the room's and every tile is in.
        if (!tileset.imagePath.empty() && placement.plain() && insideX == 0 && insideY == 0 && tileset.margin == 0 &&
            tileset.spacing == 0 && tileset.tileWidth == map.tileWidth && tileset.tileHeight == map.tileHeight &&
            !tileset.transparentColour) {
            const Pixels& image = *placement.tile->source.image;
            const int columns = image.width / map.tileWidth;
            const int rows = image.height / map.tileHeight;
            if (image.width % map.tileWidth == 0 && image.height % map.tileHeight == 0 &&
                columnsOf(tileset, image) == columns && static_cast<int>(group.size()) == columns * rows) {
                return book.existing(tileset.imagePath, image);
            }
        }
        if (static_cast<long long>(map.tileWidth) * static_cast<long long>(group.size()) > kMaxSheetSide ||
            static_cast<std::uint64_t>(map.tileWidth) * map.tileHeight * group.size() > kMaxSheetPixels) {
            throw Refusal(tileset.where, "tileset \"" + tileset.name + "\" marks " + std::to_string(group.size()) +
                                             " tiles as \"variants\": one sheet of them would be wider than " +
                                             std::to_string(kMaxSheetSide) + " pixels");
        }
        Pixels sheet(map.tileWidth * static_cast<int>(group.size()), map.tileHeight);
        for (std::size_t index = 0; index < group.size(); ++index) {
            const TileSource source = sourceOf(tileset, group[index], images, tileset.where);
            int width = source.width;
            int height = source.height;
            if (placement.flipD) std::swap(width, height);
            // Every variant must sit where this tile sits, inside the same cell.
            const int x = insideX;
            const int y = insideY + placement.drawn.height - height;
            if (x + width > map.tileWidth || y < 0 || y + height > map.tileHeight) {
                warnings.add(tileset.where,
                             "tile " + std::to_string(group[index]) + " of tileset \"" + tileset.name +
                                 "\" does not fit one cell: its \"variants\" are imported as exact tiles");
                return std::nullopt;
            }
            place(sheet, render(source, placement), static_cast<int>(index) * map.tileWidth + x, y);
        }
        return book.generated(tileset.name + "-variants", sheet);
    }

    // The variant group of a tile, worked out once per tileset: every marked tile of a tileset is in
    // the one group, so the group of any marked tile is the tileset's.
    const std::vector<int>& variantGroup(const Tileset& tileset, int tileId, const Pixels* image) {
        static const std::vector<int> none;
        if (!markedVariant(tileset, tileId)) return none;
        auto known = variantGroups.find(&tileset);
        if (known == variantGroups.end())
            known = variantGroups.emplace(&tileset, variantGroupOf(tileset, tileId, image)).first;
        return known->second;
    }

    // Marks the tile as door `exit`; false, marking nothing, where it is marked as another door.
    bool markExit(const Cell& cell, int exit) {
        RoomTile& tile = tileAt(cell);
        if (tile.exit && *tile.exit != exit) return false;
        tile.exit = exit;
        return true;
    }

    [[noreturn]] void refuseExits(const Cell& cell, int exit, const SourcePos& where) {
        throw Refusal(where, "the tile at column " + std::to_string(cell.column) + ", row " + std::to_string(cell.row) +
                                 " is marked as door " + std::to_string(*tileAt(cell).exit) + " and as door " +
                                 std::to_string(exit));
    }

    void setExit(const Cell& cell, int exit, const SourcePos& where) {
        if (!markExit(cell, exit)) refuseExits(cell, exit, where);
    }

    // Doors marked on objects: every cell whose centre the object covers, or the cell at its middle.
    void applyObjectDoors() {
        int undrawn = 0;
        const MapObject* firstUndrawn = nullptr;
        for (const MapObject& object : map.objects) {
            // A visible tile object is drawn, and its door goes with its picture.
            if (object.shape == ObjectShape::Tile && object.layerVisible) continue;
            if (object.layerVisible && object.shape != ObjectShape::Point && !object.properties.exit) {
                if (firstUndrawn == nullptr) firstUndrawn = &object;
                ++undrawn;
            }
            std::optional<int> exit = object.properties.exit;
            if (!exit && object.shape == ObjectShape::Tile) {
                if (const Tileset* tileset = tilesetOf(map, object.gid)) {
                    exit = tileExit(*tileset, static_cast<int>((object.gid & ~kFlagBits) -
                                                               static_cast<std::uint32_t>(tileset->firstGid)));
                }
            }
            if (!exit) continue;
            float left = object.x;
            float top = object.y;
            float width = object.width;
            float height = object.height;
            if (object.shape == ObjectShape::Tile) {
                // A tile object's position is its bottom-left corner.
                if (width == 0.0f) width = static_cast<float>(map.tileWidth);
                if (height == 0.0f) height = static_cast<float>(map.tileHeight);
                top = object.y - height;
            }
            bool any = false;
            // Only the cells whose centres can lie in the object are looked at.
            const auto firstCell = [](float from, int cellSize, int count) {
                const float cells = std::floor(from / static_cast<float>(cellSize) - 0.5f);
                return static_cast<int>(std::clamp(cells, 0.0f, static_cast<float>(count)));
            };
            const auto lastCell = [](float to, int cellSize, int count) {
                const float cells = std::ceil(to / static_cast<float>(cellSize));
                return static_cast<int>(std::clamp(cells, 0.0f, static_cast<float>(count)));
            };
            const int rowFrom = firstCell(top, map.tileHeight, map.height);
            const int rowTo = lastCell(top + height, map.tileHeight, map.height);
            const int columnFrom = firstCell(left, map.tileWidth, map.width);
            const int columnTo = lastCell(left + width, map.tileWidth, map.width);
            for (int row = rowFrom; row < rowTo; ++row) {
                for (int column = columnFrom; column < columnTo; ++column) {
                    const float centreX = (static_cast<float>(column) + 0.5f) * static_cast<float>(map.tileWidth);
                    const float centreY = (static_cast<float>(row) + 0.5f) * static_cast<float>(map.tileHeight);
                    if (centreX >= left && centreX < left + width && centreY >= top && centreY < top + height) {
                        setExit(Cell{column, row}, *exit, object.where);
                        any = true;
                    }
                }
            }
            if (any) continue;
            const float middleColumn = std::floor((left + width / 2.0f) / static_cast<float>(map.tileWidth));
            const float middleRow = std::floor((top + height / 2.0f) / static_cast<float>(map.tileHeight));
            if (!(middleColumn >= 0.0f && middleRow >= 0.0f && middleColumn < static_cast<float>(map.width) &&
                  middleRow < static_cast<float>(map.height))) {
                warnings.add(object.where,
                             "door object " + std::to_string(object.id) + " lies outside the map; left out");
                continue;
            }
            setExit(Cell{static_cast<int>(middleColumn), static_cast<int>(middleRow)}, *exit, object.where);
        }
        if (undrawn > 0) {
            warnings.add(firstUndrawn->where, std::to_string(undrawn) +
                                                  " visible object(s) without \"exit\" are not drawn: in a room, "
                                                  "objects other than tiles only mark doors");
        }
    }

    // The layers of the tile at `index`, bottom first.
    template <typename Visit>
    void forEachLayer(std::size_t index, const Visit& visit) const {
        const RoomTile& tile = tiles[index];
        if (tile.covered) {
            if (const auto anchor = regionLayers.find(index); anchor != regionLayers.end()) {
                for (const RoomLayer& layer : anchor->second) visit(layer);
            }
            return;
        }
        for (const std::uint32_t placement : byCell.at(index)) visit(RoomLayer{inCellSheets[placement], false});
    }

    // The room's tiles into `draft`, and what else the import makes.
    ImportedRoom finish() {
        ImportedRoom imported;
        IndexedRoomDraft room{map.width, map.height, map.tileWidth, map.tileHeight, {}, 0, {}, {}};
        room.tiles.resize(tiles.size());
        for (std::size_t index = 0; index < tiles.size(); ++index) {
            IndexedRoomDraft::Tile& entry = room.tiles[index];
            entry.firstSprite = static_cast<std::uint32_t>(room.sprites.size());
            forEachLayer(index, [&](const RoomLayer& layer) {
                if (layer.raw) entry.rawLayer = static_cast<int>(room.sprites.size() - entry.firstSprite);
                room.sprites.push_back(layer.sheet);
            });
            entry.spriteCount = static_cast<std::uint32_t>(room.sprites.size()) - entry.firstSprite;
            if (const std::optional<int> exit = tiles[index].exit) {
                entry.exit = *exit;
                imported.exitMask |= 1 << *exit;
            }
        }
        // The default texture: the sheet of the most tiles of one plain layer (the first such tile's
        // on a tie), else the first tile's first layer's.
        const auto plainSingle = [](const IndexedRoomDraft::Tile& tile) {
            return tile.spriteCount == 1 && tile.rawLayer < 0 && tile.exit < 0;
        };
        std::vector<int> singleUses(sheetPaths.size(), 0);
        std::optional<std::uint32_t> defaultSheet;
        for (const IndexedRoomDraft::Tile& tile : room.tiles) {
            if (plainSingle(tile)) ++singleUses[room.sprites[tile.firstSprite]];
            if (!defaultSheet && tile.spriteCount > 0) defaultSheet = room.sprites[tile.firstSprite];
        }
        int best = 0;
        for (const IndexedRoomDraft::Tile& tile : room.tiles) {
            if (!plainSingle(tile)) continue;
            const int uses = singleUses[room.sprites[tile.firstSprite]];
            if (uses > best) {
                best = uses;
                defaultSheet = room.sprites[tile.firstSprite];
            }
        }
        room.defaultTexture = defaultSheet ? *defaultSheet : sheetIndex(std::string(kMissingTexturePath));
        room.sheets = sheetPaths;
        if (!animations.empty()) room.extra["animations"] = animations;
        draft = std::move(room);
        imported.sheets = book.take();
        return imported;
    }

    const TiledMap& map;
    bool roundPositions;
    ordered_json animations = ordered_json::array();  // the animated tiles' frames, for the room
    Warnings& warnings;
    ImageStore images;
    RoomPaths paths;
    SheetBook book;
    std::deque<PlacedTile> placedTiles;  // what the placements show
    std::vector<RoomTile> tiles;
    // The layers of each region's top-left tile, by its index; every other tile's are those of the
    // placements in its cell.
    std::unordered_map<std::size_t, std::vector<RoomLayer>> regionLayers;
    std::map<const Tileset*, std::vector<int>> variantGroups;
    CellLists byCell;                         // of inCell
    std::vector<std::uint32_t> inCellSheets;  // the sheet of each of inCell, where not covered
    std::vector<std::string> sheetPaths;      // the room's, by sheet index
    std::unordered_map<std::string, std::uint32_t> sheetIndices;
    // What decides a tile's sheet inside one cell: what it shows, its flips and its place in the cell.
    struct CellLook {
        const PlacedTile* tile;
        std::uint8_t flips;
        int insideX, insideY;
        bool operator==(const CellLook&) const = default;
    };
    struct CellLookHash {
        std::size_t operator()(const CellLook& look) const {
            const std::size_t place = static_cast<std::size_t>(static_cast<std::uint32_t>(look.insideX)) << 32 |
                                      static_cast<std::uint32_t>(look.insideY);
            return std::hash<const PlacedTile*>{}(look.tile) ^ std::hash<std::size_t>{}(place * 31 + look.flips);
        }
    };
    std::unordered_map<CellLook, std::uint32_t, CellLookHash> cellSheets;

public:
    IndexedRoomDraft draft;  // the room, once built
};

// Reads the room's text as the game reads a room file, within its budgets: a room it refuses is
// refused here, naming the budget, before anything is written.
void checkAgainstTheGame(const std::string& text, const SourcePos& where) {
    const auto refuse = [&](const std::string& why) {
        throw Refusal(where, "the room would be refused by the game: " + why);
    };
    if (text.size() > mapFile::kMaxRoomFileBytes) {
        refuse("its file would be " + std::to_string(text.size()) + " bytes, more than the " +
               std::to_string(mapFile::kMaxRoomFileBytes) + " bytes a room file may hold");
    }
    // The game reads a room in the plain form our writers use straight from its text; where that
    // reading takes it whole within the budgets, the game takes it. Anything else is read as the
    // game reads any file, which names what it refuses.
    if (const std::optional<RoomTemplate> plain = buildPlainRoomTemplate(text); plain && !plain->failed) {
        BuildBudget budget;
        if (budget.chargeAll(plain->tiles.size(), plain->layers.size())) return;
    }
    try {
        std::string copy = text;
        const nlohmann::json document = jsonRead::parseText(copy);
        int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
        std::string defaultTexture;
        mapFile::readHeader(document, width, height, tileWidth, tileHeight, defaultTexture);
        BuildBudget budget;
        std::vector<std::vector<Tile>> rows;
        mapFile::readRows(
            document, width,
            [&](const nlohmann::json& entry, bool isDefault, int column, int row) {
                Tile tile = mapFile::readTile(entry, isDefault, column, row, width, defaultTexture);
                budget.charge(tile);
                return tile;
            },
            rows);
    } catch (const std::exception& error) {
        refuse(error.what());
    }
}

}  // namespace

namespace {

std::string relativeTo(const fs::path& path, const fs::path& workingDirectory) {
    const fs::path absolute = (path.is_absolute() ? path : workingDirectory / path).lexically_normal();
    const fs::path relative = absolute.lexically_relative(workingDirectory);
    if (relative.empty()) return absolute.string();
    return relative.string();
}

}  // namespace

std::string roomRelative(const std::string& path) { return relativeTo(path, fs::current_path()); }

RoomPaths::RoomPaths() : workingDirectory(fs::current_path()) {}

const std::string& RoomPaths::of(const std::string& path) {
    if (const auto found = known.find(path); found != known.end()) return found->second;
    return known.emplace(path, relativeTo(path, workingDirectory)).first->second;
}

ImportedRoom buildRoom(const TiledMap& map, const std::string& sheetsDir, Warnings& warnings, bool roundPositions) {
    RoomBuilder builder(map, sheetsDir, roundPositions, warnings);
    ImportedRoom imported = builder.build();
    try {
        imported.text = roomText(builder.draft, GapTiles::LeaveOutPlain);
    } catch (const ordered_json::type_error&) {
        throw Refusal(map.where, "a sheet's path is not valid UTF-8, which a room file cannot name");
    }
    checkAgainstTheGame(imported.text, map.where);
    return imported;
}

namespace {

// Creates the folders a path needs, keeping which of them it made, innermost first.
void createFoldersOf(const fs::path& file, std::vector<fs::path>& made) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path folder = file.parent_path(); !folder.empty() && !fs::exists(fs::symlink_status(folder, error));
         folder = folder.parent_path()) {
        missing.push_back(folder);
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (!fs::create_directory(*folder, error)) break;
        made.insert(made.begin(), *folder);
    }
}

}  // namespace

void writeRoom(const ImportedRoom& imported, const std::string& roomPath,
               const std::vector<fileWrite::Output>& alongside) {
    // The sheets and the room are written all together or not at all, and a folder made for them is
    // taken away again when they are not.
    std::vector<fileWrite::Output> outputs;
    for (const RoomSheet& sheet : imported.sheets) {
        if (!sheet.write) continue;
        std::optional<std::string> content = encodePng(sheet.pixels);
        if (!content)
            throw Refusal(SourcePos{sheet.path, 0, 0}, "cannot write this sheet: it cannot be encoded as PNG");
        outputs.push_back(fileWrite::Output{sheet.path, std::move(*content)});
    }
    outputs.push_back(fileWrite::Output{roomPath, imported.text});
    outputs.insert(outputs.end(), alongside.begin(), alongside.end());
    std::vector<fs::path> made;
    for (const fileWrite::Output& output : outputs) createFoldersOf(output.path, made);
    try {
        writeFilesAtomically(outputs);
    } catch (const Refusal&) {
        std::error_code error;
        for (const fs::path& folder : made) fs::remove(folder, error);  // only while empty
        throw;
    }
}

std::vector<std::string> sheetsNamedBy(const std::string& roomPath) {
    std::vector<std::string> sheets;
    std::string text;
    if (dataFile::readAll(roomPath, text, mapFile::kMaxRoomFileBytes, "a room file")) return sheets;
    // A room in the plain form (as import writes them) is read straight from its text; any other
    // through its parse.
    if (PlainRoomText plain; scanPlainRoomText(text, plain)) {
        std::unordered_set<std::string_view> named(plain.sprites.begin(), plain.sprites.end());
        named.insert(plain.defaultTexture);
        sheets.assign(named.begin(), named.end());
    } else {
        try {
            const nlohmann::json document = jsonRead::parseText(text);
            if (!document.is_object()) return sheets;
            if (document.contains("defaultTexture") && document["defaultTexture"].is_string())
                sheets.push_back(document["defaultTexture"].get<std::string>());
            if (!document.contains("rows") || !document["rows"].is_array()) return sheets;
            for (const nlohmann::json& row : document["rows"]) {
                if (!row.is_array()) continue;
                for (const nlohmann::json& entry : row) {
                    if (!entry.is_object() || !entry.contains("sprites") || !entry["sprites"].is_array()) continue;
                    for (const nlohmann::json& sprite : entry["sprites"]) {
                        if (sprite.is_string()) sheets.push_back(sprite.get<std::string>());
                    }
                }
            }
        } catch (const std::exception&) {
            sheets.clear();
        }
    }
    std::sort(sheets.begin(), sheets.end());
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    return sheets;
}

bool isImportedSheet(const std::string& path) {
    static const std::regex kGeneratedName(".+-([0-9a-f]{8})(-[0-9]+)?\\.png");
    std::smatch name;
    const std::string file = fs::path(path).filename().string();
    if (!std::regex_match(file, name, kGeneratedName)) return false;
    const std::optional<Pixels> pixels = loadPixels(path);
    return pixels && hexHash(pixelHash(*pixels)) == name[1].str();
}

}  // namespace tiled
