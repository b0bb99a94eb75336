// Reading a room map file by the loader's rules, with no texture and no window: the header, then
// every row's tiles with their columns, layers and properties. Map::loadMap chooses what each layer
// shows on top of this; the room-data checker uses it as it is.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/dataFault.h"
#include "core/jsonRead.h"
#include "tilemap/tile.h"

namespace mapFile {

// Bounds that keep a hostile file from exhausting memory: tiles per side and rows per map, and
// pixels per tile side.
inline constexpr int kMaxMapSide = 256;
inline constexpr int kMaxTileSide = 4096;
// Layers of one tile, and tile entries read from one row (entries that repeat a column each add a
// tile, so a row is not bounded by the map's width alone).
inline constexpr int kMaxTileLayers = 16;
inline constexpr int kMaxRowEntries = kMaxMapSide;
// Bytes of one room file, and of all the room files one generation reads (a parsed document takes
// up to some 25 times the bytes of its file).
inline constexpr std::size_t kMaxRoomFileBytes = 4u << 20;
inline constexpr std::size_t kMaxRoomBytesPerGeneration = 16u << 20;

// The keys each object of a room file may hold; every other key is ignored. The top level's
// "properties" is read as a tile entry's is, for the default tiles that fill the end of every row.
// "animations" is written by the Tiled import (the frames of animated tiles) and not read yet.
inline constexpr const char* kDocumentKeys[] = {"size", "sizeTile", "defaultTexture", "rows", "properties",
                                                "animations"};
inline constexpr const char* kTileKeys[] = {"tile", "sprites", "properties"};
inline constexpr const char* kPropertyKeys[] = {"exit", "loadRawImage"};

// Reads "size", "sizeTile" and "defaultTexture" in that order, each stored as soon as it is read,
// so that a failure leaves the ones before it set.
void readHeader(const nlohmann::json& document, int& width, int& height, int& tileWidth, int& tileHeight,
                std::string& defaultTexture);

// The values of an entry's "properties" as written, before the loader drops the ones out of range.
struct TileProperties {
    std::optional<int> exit;
    std::optional<unsigned> rawLayer;  // "loadRawImage"
};
TileProperties readProperties(const nlohmann::json& entry);

// One tile as read, its layer paths left in the document: its place, its number of layers, and its
// properties as the loader keeps them. `sprites` is the entry's "sprites" (every element a string),
// or null for a default tile, whose one layer is the map's defaultTexture.
struct TileFields {
    int index = 0;
    int column = 0;
    int row = 0;
    int exit = -1;
    const nlohmann::json* sprites = nullptr;
    std::size_t layerCount = 0;
    std::optional<std::size_t> rawLayer;  // below layerCount
    // The sheet path of one layer.
    const std::string& layerPath(std::size_t layer, const std::string& defaultTexture) const {
        return sprites == nullptr ? defaultTexture : (*sprites)[layer].get_ref<const std::string&>();
    }
};
TileFields readTileFields(const nlohmann::json& entry, bool isDefault, int column, int row, int mapWidth,
                          TileProperties* written = nullptr);

// One tile without its images: its place, its layers and its properties. A column below 0 is
// taken from the entry's "tile"; a default tile has the one layer defaultTexture. Where `written` is
// given, it receives the entry's properties as written, read once for both.
Tile readTile(const nlohmann::json& entry, bool isDefault, int column, int row, int mapWidth,
              const std::string& defaultTexture, TileProperties* written = nullptr);

// Builds a tile: (entry, isDefault, column, row) as for readTile.
using TileBuilder = std::function<Tile(const nlohmann::json& entry, bool isDefault, int column, int row)>;

// Every failure of these reads is a DataFault carrying the loader's description; the reads of a
// tile give paths within its entry, and readRowsOf puts them under the entry's own path.

// Raised for a row past kMaxMapSide rows or past kMaxRowEntries entries.
[[noreturn]] void refuseRowCount();
[[noreturn]] void refuseRowEntries(const nlohmann::json& document, int rowNumber);
// Gives a fault met while reading the entry at `position` of row `rowNumber` that entry's path.
void placeEntryFault(DataFault& fault, const nlohmann::json& document, int rowNumber, std::size_t position);

// Appends the tiles of every element of "rows" to `rows`, one completed row at a time, calling
// buildTile for each tile in the order the loader builds them: an entry's own tile before the
// default tiles of the gap in front of it, although it is appended after them. A row whose reading
// fails is not appended; the tiles built for it before the failure have been built all the same.
// Built is what buildTile gives for a tile: a Tile, or anything else with a `column`.
template <typename Built, typename BuildTile>
void readRowsOf(const nlohmann::json& document, int width, const BuildTile& buildTile,
                std::vector<std::vector<Built>>& rows) {
    int rowNumber = 0;
    for (const nlohmann::json& row : jsonRead::member(document, "rows")) {
        if (rowNumber >= kMaxMapSide) refuseRowCount();
        std::vector<Built> rowTiles;
        rowTiles.reserve(static_cast<std::size_t>(width));
        int last = -1;
        std::size_t position = 0;
        for (const nlohmann::json& entry : row) {
            if (last + 1 >= width) break;
            if (position >= static_cast<std::size_t>(kMaxRowEntries)) refuseRowEntries(document, rowNumber);
            try {
                Built tile = buildTile(entry, false, -1, rowNumber);
                for (int column = last + 1; column < tile.column; ++column) {
                    rowTiles.push_back(buildTile(entry, true, column, rowNumber));
                }
                last = tile.column;
                rowTiles.push_back(std::move(tile));
            } catch (DataFault& fault) {
                placeEntryFault(fault, document, rowNumber, position);
                throw;
            }
            ++position;
        }
        try {
            for (int column = last + 1; column < width; ++column) {
                rowTiles.push_back(buildTile(document, true, column, rowNumber));
            }
        } catch (DataFault& fault) {
            fault.row = rowNumber;  // its path is already one of the top level
            throw;
        }
        rows.push_back(std::move(rowTiles));
        ++rowNumber;
    }
}

// A whole room as the loader reads it, for the tools: its header and its rows of tiles (no images).
struct RoomTiles {
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;
    std::vector<std::vector<Tile>> rows;
};
// Raises the loader's first DataFault.
RoomTiles readRoomTiles(const nlohmann::json& document);

// readRowsOf for Tiles.
void readRows(const nlohmann::json& document, int width, const TileBuilder& buildTile,
              std::vector<std::vector<Tile>>& rows);

}  // namespace mapFile
