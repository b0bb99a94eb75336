#include "tilemap/mapFile.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/jsonRead.h"
#include "dungeon/doors.h"

using nlohmann::json;

namespace mapFile {
namespace {

// A map dimension from "size" or "sizeTile", checked before it is stored.
int readDimension(const json& pair, std::size_t element, const char* key, int maximum) {
    const std::string what = std::string("\"") + key + "\"[" + std::to_string(element) + "]";
    const int value = jsonRead::toInt(pair.at(element), what);
    if (value < 1 || value > maximum) {
        throw std::out_of_range(what + " is " + std::to_string(value) + ", not from 1 to " + std::to_string(maximum));
    }
    return value;
}

}  // namespace

void readHeader(const json& document, int& width, int& height, int& tileWidth, int& tileHeight,
                std::string& defaultTexture) {
    const json& size = jsonRead::member(document, "size");
    width = readDimension(size, 0, "size", kMaxMapSide);
    height = readDimension(size, 1, "size", kMaxMapSide);
    const json& sizeTile = jsonRead::member(document, "sizeTile");
    tileWidth = readDimension(sizeTile, 0, "sizeTile", kMaxTileSide);
    tileHeight = readDimension(sizeTile, 1, "sizeTile", kMaxTileSide);
    defaultTexture = jsonRead::member(document, "defaultTexture").get<std::string>();
}

TileProperties readProperties(const json& entry) {
    TileProperties properties;
    if (!entry.is_object()) return properties;
    const auto values = entry.find("properties");
    if (values == entry.end()) return properties;
    // find on anything but an object finds nothing, as contains does.
    if (const auto exit = values->find("exit"); exit != values->end()) {
        properties.exit = jsonRead::toInt(*exit, "\"exit\"");
    }
    if (const auto rawLayer = values->find("loadRawImage"); rawLayer != values->end()) {
        properties.rawLayer = jsonRead::toUnsigned(*rawLayer, "\"loadRawImage\"");
    }
    return properties;
}

TileFields readTileFields(const json& entry, bool isDefault, int column, int row, int mapWidth,
                          TileProperties* written) {
    TileFields tile;
    if (column < 0) {
        column = jsonRead::toInt(jsonRead::member(entry, "tile"), "\"tile\"");
        if (column < 0 || column >= kMaxMapSide) {
            throw std::out_of_range("\"tile\" is " + std::to_string(column) + ", not from 0 to " +
                                    std::to_string(kMaxMapSide - 1));
        }
    }
    tile.column = column;
    tile.row = row;
    tile.index = mapWidth * row + column;
    if (isDefault) {
        tile.layerCount = 1;
    } else {
        const json& sprites = jsonRead::member(entry, "sprites");
        if (sprites.is_array() && sprites.size() > static_cast<std::size_t>(kMaxTileLayers)) {
            throw std::out_of_range("the tile at column " + std::to_string(column) + " has " +
                                    std::to_string(sprites.size()) + " layers, more than the " +
                                    std::to_string(kMaxTileLayers) + " a tile may have");
        }
        const bool allStrings = sprites.is_array() && std::all_of(sprites.begin(), sprites.end(),
                                                                  [](const json& path) { return path.is_string(); });
        // Anything else is refused by the library's own conversion, with its own message.
        if (!allStrings) (void)sprites.get<std::vector<std::string>>();
        tile.sprites = &sprites;
        tile.layerCount = sprites.size();
    }
    const TileProperties properties = readProperties(entry);
    // Out-of-range values are ignored: an exit that names no side, a layer index beyond the sprites.
    if (properties.exit && *properties.exit >= 0 && *properties.exit < kSideCount) tile.exit = *properties.exit;
    if (properties.rawLayer && *properties.rawLayer < tile.layerCount) tile.rawLayer = *properties.rawLayer;
    if (written != nullptr) *written = properties;
    return tile;
}

Tile readTile(const json& entry, bool isDefault, int column, int row, int mapWidth, const std::string& defaultTexture,
              TileProperties* written) {
    const TileFields fields = readTileFields(entry, isDefault, column, row, mapWidth, written);
    Tile tile;
    tile.index = fields.index;
    tile.column = fields.column;
    tile.row = fields.row;
    tile.exit = fields.exit;
    tile.sprites.reserve(fields.layerCount);
    for (std::size_t layer = 0; layer < fields.layerCount; ++layer) {
        tile.sprites.push_back(fields.layerPath(layer, defaultTexture));
    }
    tile.rawFlags.assign(fields.layerCount, false);
    if (fields.rawLayer) tile.rawFlags[*fields.rawLayer] = true;
    return tile;
}

void refuseRowCount() { throw std::out_of_range("\"rows\" holds more than " + std::to_string(kMaxMapSide) + " rows"); }

void refuseRowEntries(int rowNumber) {
    throw std::out_of_range("row " + std::to_string(rowNumber) + " holds more than " + std::to_string(kMaxRowEntries) +
                            " tile entries");
}

void readRows(const json& document, int width, const TileBuilder& buildTile, std::vector<std::vector<Tile>>& rows) {
    readRowsOf<Tile>(document, width, buildTile, rows);
}

}  // namespace mapFile
