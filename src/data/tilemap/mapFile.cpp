#include "tilemap/mapFile.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "core/jsonRead.h"
#include "dungeon/doors.h"

using nlohmann::json;

namespace mapFile {
namespace {

using JsonPath = json::json_pointer;

// Where a tile entry's members stand within it, made once: every tile is read through them.
const JsonPath kTileAt("/tile");
const JsonPath kSpritesAt("/sprites");
const JsonPath kPropertiesAt("/properties");

// How a number the loader reads fails: absent, of another type, or too large for its type.
DataFaultKind numberFaultKind(const json& value) {
    if (value.is_null()) return DataFaultKind::Missing;
    return value.is_number() || value.is_boolean() ? DataFaultKind::OutOfRange : DataFaultKind::NotNumber;
}

// One whole number at `at` (relative to what is being read), read as the loader reads it, a
// failure raised as a DataFault with the loader's own description.
template <typename Convert>
auto readNumber(const json& value, const JsonPath& at, long long lowest, long long limit, Convert convert) {
    try {
        return convert(value);
    } catch (const std::out_of_range& error) {
        throw DataFault(DataFaultKind::OutOfRange, at, error.what(), lowest, limit);
    } catch (const json::exception& error) {
        throw DataFault(numberFaultKind(value), at, error.what(), lowest, limit);
    }
}

// A map dimension from "size" or "sizeTile", checked before it is stored.
int readDimension(const json& pair, std::size_t element, const char* key, int maximum) {
    const JsonPath pairAt = JsonPath() / key;
    const json* value = nullptr;
    try {
        value = &pair.at(element);
    } catch (const json::out_of_range& error) {
        throw DataFault(DataFaultKind::TooFewValues, pairAt, error.what(), 0, 2);
    } catch (const json::exception& error) {
        throw DataFault(pair.is_null() ? DataFaultKind::Missing : DataFaultKind::NotArray, pairAt, error.what());
    }
    const std::string what = std::string("\"") + key + "\"[" + std::to_string(element) + "]";
    const JsonPath at = pairAt / element;
    const int number =
        readNumber(*value, at, 1, maximum, [&](const json& read) { return jsonRead::toInt(read, what); });
    if (number < 1 || number > maximum) {
        throw DataFault(DataFaultKind::OutOfRange, at,
                        what + " is " + std::to_string(number) + ", not from 1 to " + std::to_string(maximum), 1,
                        maximum);
    }
    return number;
}

// The member `key` of an object the loader reads; anything else than an object is a NotObject
// fault at the object itself.
const json& memberOf(const json& object, const char* key) {
    try {
        return jsonRead::member(object, key);
    } catch (const json::exception& error) {
        throw DataFault(DataFaultKind::NotObject, JsonPath(), error.what());
    }
}

// Where the element at `position` of a row or of "rows" stands: an index for an array, a key for
// an object (read as the list of its values), the container itself for anything else (read as a
// list of its one value).
JsonPath elementPath(const json& container, std::size_t position) {
    if (container.is_array()) return JsonPath() / position;
    if (container.is_object()) {
        auto item = container.items().begin();
        for (std::size_t skipped = 0; skipped < position; ++skipped) ++item;
        return JsonPath() / item.key();
    }
    return JsonPath();
}

const json& elementAt(const json& container, std::size_t position) {
    if (!container.is_structured()) return container;
    auto element = container.begin();
    std::advance(element, static_cast<std::ptrdiff_t>(position));
    return *element;
}

JsonPath rowPath(const json& document, int rowNumber) {
    return JsonPath("/rows") / elementPath(jsonRead::member(document, "rows"), static_cast<std::size_t>(rowNumber));
}

}  // namespace

void readHeader(const json& document, int& width, int& height, int& tileWidth, int& tileHeight,
                std::string& defaultTexture) {
    const json& size = memberOf(document, "size");
    width = readDimension(size, 0, "size", kMaxMapSide);
    height = readDimension(size, 1, "size", kMaxMapSide);
    const json& sizeTile = memberOf(document, "sizeTile");
    tileWidth = readDimension(sizeTile, 0, "sizeTile", kMaxTileSide);
    tileHeight = readDimension(sizeTile, 1, "sizeTile", kMaxTileSide);
    const json& sheet = memberOf(document, "defaultTexture");
    try {
        defaultTexture = sheet.get<std::string>();
    } catch (const json::exception& error) {
        throw DataFault(sheet.is_null() ? DataFaultKind::Missing : DataFaultKind::NotString,
                        JsonPath("/defaultTexture"), error.what());
    }
}

TileProperties readProperties(const json& entry) {
    TileProperties properties;
    if (!entry.is_object()) return properties;
    const auto values = entry.find("properties");
    if (values == entry.end()) return properties;
    const JsonPath& at = kPropertiesAt;
    // find on anything but an object finds nothing, as contains does.
    if (const auto exit = values->find("exit"); exit != values->end()) {
        properties.exit = readNumber(*exit, at / "exit", INT_MIN, INT_MAX,
                                     [](const json& read) { return jsonRead::toInt(read, "\"exit\""); });
    }
    if (const auto rawLayer = values->find("loadRawImage"); rawLayer != values->end()) {
        properties.rawLayer = readNumber(*rawLayer, at / "loadRawImage", 0, UINT_MAX, [](const json& read) {
            return jsonRead::toUnsigned(read, "\"loadRawImage\"");
        });
    }
    return properties;
}

TileFields readTileFields(const json& entry, bool isDefault, int column, int row, int mapWidth,
                          TileProperties* written) {
    TileFields tile;
    if (column < 0) {
        const JsonPath& at = kTileAt;
        column = readNumber(memberOf(entry, "tile"), at, 0, kMaxMapSide - 1,
                            [](const json& read) { return jsonRead::toInt(read, "\"tile\""); });
        if (column < 0 || column >= kMaxMapSide) {
            throw DataFault(
                DataFaultKind::OutOfRange, at,
                "\"tile\" is " + std::to_string(column) + ", not from 0 to " + std::to_string(kMaxMapSide - 1), 0,
                kMaxMapSide - 1);
        }
    }
    tile.column = column;
    tile.row = row;
    tile.index = mapWidth * row + column;
    if (isDefault) {
        tile.layerCount = 1;
    } else {
        const JsonPath& at = kSpritesAt;
        const json& sprites = memberOf(entry, "sprites");
        if (sprites.is_array() && sprites.size() > static_cast<std::size_t>(kMaxTileLayers)) {
            throw DataFault(DataFaultKind::TooMany, at,
                            "the tile at column " + std::to_string(column) + " has " + std::to_string(sprites.size()) +
                                " layers, more than the " + std::to_string(kMaxTileLayers) + " a tile may have",
                            0, kMaxTileLayers);
        }
        const auto notString = sprites.is_array() ? std::find_if(sprites.begin(), sprites.end(),
                                                                 [](const json& path) { return !path.is_string(); })
                                                  : sprites.end();
        if (!sprites.is_array() || notString != sprites.end()) {
            // Refused by the library's own conversion, with its own description.
            try {
                (void)sprites.get<std::vector<std::string>>();
            } catch (const json::exception& error) {
                if (sprites.is_null()) throw DataFault(DataFaultKind::Missing, at, error.what());
                if (!sprites.is_array()) throw DataFault(DataFaultKind::NotArray, at, error.what());
                throw DataFault(DataFaultKind::NotString, at / static_cast<std::size_t>(notString - sprites.begin()),
                                error.what());
            }
        }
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

void refuseRowCount() {
    throw DataFault(DataFaultKind::TooMany, JsonPath("/rows") / static_cast<std::size_t>(kMaxMapSide),
                    "\"rows\" holds more than " + std::to_string(kMaxMapSide) + " rows", 0, kMaxMapSide);
}

void refuseRowEntries(const json& document, int rowNumber) {
    DataFault fault(
        DataFaultKind::TooMany, rowPath(document, rowNumber) / static_cast<std::size_t>(kMaxRowEntries),
        "row " + std::to_string(rowNumber) + " holds more than " + std::to_string(kMaxRowEntries) + " tile entries", 0,
        kMaxRowEntries);
    fault.row = rowNumber;
    throw fault;
}

void placeEntryFault(DataFault& fault, const json& document, int rowNumber, std::size_t position) {
    fault.row = rowNumber;
    const json& rows = jsonRead::member(document, "rows");
    const JsonPath rowAt = rowPath(document, rowNumber);
    const json& row = elementAt(rows, static_cast<std::size_t>(rowNumber));
    if (!row.is_structured()) {
        // A row that is no array is read as a row of its one value, which is no tile entry.
        if (fault.kind == DataFaultKind::NotObject) fault.kind = DataFaultKind::RowNotArray;
        fault.placeUnder(rowAt);
        return;
    }
    fault.placeUnder(rowAt / elementPath(row, position));
}

RoomTiles readRoomTiles(const json& document) {
    RoomTiles room;
    readHeader(document, room.width, room.height, room.tileWidth, room.tileHeight, room.defaultTexture);
    readRows(
        document, room.width,
        [&](const json& entry, bool isDefault, int column, int row) {
            return readTile(entry, isDefault, column, row, room.width, room.defaultTexture);
        },
        room.rows);
    return room;
}

void readRows(const json& document, int width, const TileBuilder& buildTile, std::vector<std::vector<Tile>>& rows) {
    readRowsOf<Tile>(document, width, buildTile, rows);
}

}  // namespace mapFile
