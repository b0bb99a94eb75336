#include "tilemap/roomTemplate.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "dungeon/doors.h"
#include "tilemap/mapFile.h"
#include "tilemap/plainRoomText.h"

using nlohmann::json;

namespace {

// Collects a template's tiles as the row reader builds them.
class TemplateWriter {
public:
    explicit TemplateWriter(RoomTemplate& room) : room(room) {}

    // A placed tile as the row reader keeps it: its column, and where its record went.
    struct Placed {
        int column = 0;
        std::uint32_t built = 0;  // index into the records in build order
    };

    // Records one tile read from a file and its layers, in build order.
    Placed add(const mapFile::TileFields& tile, const std::string& defaultTexture) {
        return add(tile.index, tile.column, tile.row, tile.exit, tile.layerCount, tile.rawLayer,
                   [&](std::size_t layer) -> std::string_view { return tile.layerPath(layer, defaultTexture); });
    }

    // The same from a tile's fields, `pathOf` giving the sheet path of each of its layers.
    template <typename PathOf>
    Placed add(int index, int column, int row, int exit, std::size_t layerCount, std::optional<std::size_t> rawLayer,
               const PathOf& pathOf) {
        RoomTemplate::TemplateTile& record = startTile(index, column, row, exit);
        record.layerCount = static_cast<std::uint32_t>(layerCount);
        for (std::size_t layer = 0; layer < layerCount; ++layer) {
            builtLayers.push_back(RoomTemplate::Layer{sheetIndex(pathOf(layer)), rawLayer && *rawLayer == layer});
        }
        return Placed{column, static_cast<std::uint32_t>(built.size() - 1)};
    }

    // Records a tile given whole: as many layers as it has images or sprites.
    Placed add(const Tile& tile) {
        RoomTemplate::TemplateTile& record = startTile(tile.index, tile.column, tile.row, tile.exit);
        record.layerCount = static_cast<std::uint32_t>(std::max(tile.sprites.size(), tile.images.size()));
        for (std::size_t layer = 0; layer < record.layerCount; ++layer) {
            const bool named = layer < tile.sprites.size();
            builtLayers.push_back(RoomTemplate::Layer{sheetIndex(named ? tile.sprites[layer] : std::string_view()),
                                                      layer < tile.rawFlags.size() && tile.rawFlags[layer]});
        }
        return Placed{tile.column, static_cast<std::uint32_t>(built.size() - 1)};
    }

    // Lays the records out in drawing order: the kept rows, then the tiles built for the row that
    // failed; buildOrder gives the build order in that layout.
    void finish(const std::vector<std::vector<Placed>>& rows) {
        if (inBuildOrder(rows)) {
            // Drawn as built, as in a room written whole: the records are the layout.
            for (const std::vector<Placed>& row : rows) {
                room.rowStarts.push_back(room.rowStarts.back() + static_cast<std::uint32_t>(row.size()));
            }
            room.buildOrder.resize(built.size());
            std::iota(room.buildOrder.begin(), room.buildOrder.end(), 0u);
            room.tiles = std::move(built);
            room.layers = std::move(builtLayers);
            return;
        }
        std::vector<std::uint32_t> placeOf(built.size(), UINT32_MAX);
        room.tiles.reserve(built.size());
        room.layers.reserve(builtLayers.size());
        const auto place = [&](std::uint32_t record) {
            placeOf[record] = static_cast<std::uint32_t>(room.tiles.size());
            RoomTemplate::TemplateTile tile = built[record];
            const auto first = builtLayers.begin() + tile.firstLayer;
            tile.firstLayer = static_cast<std::uint32_t>(room.layers.size());
            room.tiles.push_back(tile);
            room.layers.insert(room.layers.end(), first, first + tile.layerCount);
        };
        for (const std::vector<Placed>& row : rows) {
            for (const Placed& tile : row) place(tile.built);
            room.rowStarts.push_back(static_cast<std::uint32_t>(room.tiles.size()));
        }
        for (std::uint32_t record = 0; record < built.size(); ++record) {
            if (placeOf[record] == UINT32_MAX) place(record);
        }
        room.buildOrder = std::move(placeOf);
    }

    // Room space for this many tiles and layers in build order.
    void reserve(std::size_t tiles, std::size_t layers) {
        built.reserve(tiles);
        builtLayers.reserve(layers);
    }

private:
    // The rows place every record, in build order.
    bool inBuildOrder(const std::vector<std::vector<Placed>>& rows) const {
        std::uint32_t next = 0;
        for (const std::vector<Placed>& row : rows) {
            for (const Placed& tile : row) {
                if (tile.built != next++) return false;
            }
        }
        return next == built.size();
    }

    // A new record in build order, its layers to follow in builtLayers.
    RoomTemplate::TemplateTile& startTile(int index, int column, int row, int exit) {
        RoomTemplate::TemplateTile& record = built.emplace_back();
        record.index = index;
        record.column = column;
        record.row = row;
        record.exit = exit;
        record.firstLayer = static_cast<std::uint32_t>(builtLayers.size());
        return record;
    }

    // Rooms name few sheets: up to this many, comparing with each beats hashing the path.
    static constexpr std::size_t kScannedSheets = 8;

    std::uint32_t sheetIndex(std::string_view path) {
        if (room.sheetPaths.size() <= kScannedSheets) {
            for (std::size_t index = 0; index < room.sheetPaths.size(); ++index) {
                if (room.sheetPaths[index] == path) return static_cast<std::uint32_t>(index);
            }
        } else if (const auto known = indexOf.find(path); known != indexOf.end()) {
            return known->second;
        }
        const auto index = static_cast<std::uint32_t>(room.sheetPaths.size());
        room.sheetPaths.emplace_back(path);
        indexOf.emplace(room.sheetPaths.back(), index);
        return index;
    }

    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };

    RoomTemplate& room;
    // The records in build order, their layers in builtLayers from their firstLayer on.
    std::vector<RoomTemplate::TemplateTile> built;
    std::vector<RoomTemplate::Layer> builtLayers;
    std::unordered_map<std::string, std::uint32_t, PathHash, std::equal_to<>> indexOf;
};

// The header into the template, counting the fields read before any failure. readHeader stores each
// field as soon as it is read, and never stores INT_MIN (every dimension is at least 1).
void readHeaderInto(const json& document, RoomTemplate& room) {
    int* const dimensions[] = {&room.width, &room.height, &room.tileWidth, &room.tileHeight};
    for (int* dimension : dimensions) *dimension = INT_MIN;
    try {
        mapFile::readHeader(document, room.width, room.height, room.tileWidth, room.tileHeight, room.defaultTexture);
        room.headerFields = RoomTemplate::kHeaderFields;
    } catch (...) {
        while (room.headerFields < 4 && *dimensions[room.headerFields] != INT_MIN) ++room.headerFields;
        for (int* dimension : dimensions) {
            if (*dimension == INT_MIN) *dimension = 0;
        }
        throw;
    }
}

}  // namespace

std::size_t RoomTemplate::layersBeforeRow(std::size_t row) const {
    const std::uint32_t tile = rowStarts[row];
    return tile < tiles.size() ? tiles[tile].firstLayer : layers.size();
}

Tile RoomTemplate::tileAt(std::size_t tile) const {
    const TemplateTile& record = tiles[tile];
    Tile result;
    result.index = record.index;
    result.column = record.column;
    result.row = record.row;
    result.exit = record.exit;
    result.sprites.reserve(record.layerCount);
    result.rawFlags.reserve(record.layerCount);
    for (std::uint32_t layer = record.firstLayer; layer < record.firstLayer + record.layerCount; ++layer) {
        result.sprites.push_back(sheetPaths[layers[layer].sheet]);
        result.rawFlags.push_back(layers[layer].raw);
    }
    return result;
}

RoomTemplate buildRoomTemplate(const json& document) {
    RoomTemplate room;
    TemplateWriter writer(room);
    std::vector<std::vector<TemplateWriter::Placed>> rows;
    try {
        readHeaderInto(document, room);
        mapFile::readRowsOf<TemplateWriter::Placed>(
            document, room.width,
            [&](const json& entry, bool isDefault, int column, int row) {
                return writer.add(mapFile::readTileFields(entry, isDefault, column, row, room.width),
                                  room.defaultTexture);
            },
            rows);
    } catch (const std::exception& error) {
        room.failed = true;
        room.failure = error.what();
    }
    writer.finish(rows);
    return room;
}

std::optional<RoomTemplate> buildPlainRoomTemplate(std::string_view text) {
    PlainRoomText plain;
    if (!scanPlainRoomText(text, plain)) return std::nullopt;
    const auto within = [](std::int64_t value, std::int64_t low, std::int64_t high) {
        return value >= low && value <= high;
    };
    // Whatever the loader would refuse is left to it, so that it says so in its own words.
    if (!within(plain.size[0], 1, mapFile::kMaxMapSide) || !within(plain.size[1], 1, mapFile::kMaxMapSide) ||
        !within(plain.sizeTile[0], 1, mapFile::kMaxTileSide) || !within(plain.sizeTile[1], 1, mapFile::kMaxTileSide)) {
        return std::nullopt;
    }
    RoomTemplate room;
    room.width = static_cast<int>(plain.size[0]);
    room.height = static_cast<int>(plain.size[1]);
    room.tileWidth = static_cast<int>(plain.sizeTile[0]);
    room.tileHeight = static_cast<int>(plain.sizeTile[1]);
    room.defaultTexture = std::string(plain.defaultTexture);
    room.headerFields = RoomTemplate::kHeaderFields;
    const int width = room.width;
    const std::string_view defaultTexture = plain.defaultTexture;
    const auto defaultLayer = [defaultTexture](std::size_t) { return defaultTexture; };
    TemplateWriter writer(room);
    // The loader's row reading (mapFile::readRowsOf) over the scanned entries.
    std::vector<std::vector<TemplateWriter::Placed>> rows;
    const std::size_t rowCount = plain.rowStarts.size() - 1;
    // A full room: every tile written, as our tools write rooms; gaps grow the records further.
    writer.reserve(plain.entries.size(), plain.sprites.size());
    rows.reserve(rowCount);
    for (std::size_t rowNumber = 0; rowNumber < rowCount; ++rowNumber) {
        if (rowNumber >= static_cast<std::size_t>(mapFile::kMaxMapSide)) return std::nullopt;
        const int row = static_cast<int>(rowNumber);
        std::vector<TemplateWriter::Placed> rowTiles;
        rowTiles.reserve(static_cast<std::size_t>(width));
        int last = -1;
        std::size_t position = 0;
        for (std::uint32_t place = plain.rowStarts[rowNumber]; place < plain.rowStarts[rowNumber + 1]; ++place) {
            if (last + 1 >= width) break;
            if (position >= static_cast<std::size_t>(mapFile::kMaxRowEntries)) return std::nullopt;
            const PlainRoomText::Entry& entry = plain.entries[place];
            if (!within(entry.tile, 0, mapFile::kMaxMapSide - 1) || entry.spriteCount > mapFile::kMaxTileLayers ||
                (entry.hasExit && !within(entry.exit, 0, INT_MAX)) ||
                (entry.hasRawLayer && !within(entry.rawLayer, 0, UINT_MAX))) {
                return std::nullopt;
            }
            const int column = static_cast<int>(entry.tile);
            // Out-of-range values are ignored, as the loader ignores them; the entry's properties
            // also reach the default tiles of the gap before it.
            const int exit = entry.hasExit && entry.exit < kSideCount ? static_cast<int>(entry.exit) : -1;
            const auto rawOf = [&entry](std::size_t layers) -> std::optional<std::size_t> {
                if (!entry.hasRawLayer || static_cast<std::uint64_t>(entry.rawLayer) >= layers) return std::nullopt;
                return static_cast<std::size_t>(entry.rawLayer);
            };
            const TemplateWriter::Placed tile =
                writer.add(width * row + column, column, row, exit, entry.spriteCount, rawOf(entry.spriteCount),
                           [&](std::size_t layer) { return plain.sprites[entry.firstSprite + layer]; });
            for (int gap = last + 1; gap < column; ++gap) {
                rowTiles.push_back(writer.add(width * row + gap, gap, row, exit, 1, rawOf(1), defaultLayer));
            }
            last = column;
            rowTiles.push_back(tile);
            ++position;
        }
        for (int column = last + 1; column < width; ++column) {
            rowTiles.push_back(writer.add(width * row + column, column, row, -1, 1, std::nullopt, defaultLayer));
        }
        rows.push_back(std::move(rowTiles));
    }
    writer.finish(rows);
    return room;
}

RoomTemplate templateOfRows(const std::vector<std::vector<Tile>>& rows) {
    RoomTemplate room;
    TemplateWriter writer(room);
    std::vector<std::vector<TemplateWriter::Placed>> placed;
    for (const std::vector<Tile>& row : rows) {
        placed.emplace_back();
        for (const Tile& tile : row) placed.back().push_back(writer.add(tile));
    }
    writer.finish(placed);
    return room;
}
