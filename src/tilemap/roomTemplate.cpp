#include "tilemap/roomTemplate.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "tilemap/mapFile.h"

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
        RoomTemplate::TemplateTile& record = startTile(tile.index, tile.column, tile.row, tile.exit);
        record.layerCount = static_cast<std::uint32_t>(tile.layerCount);
        for (std::size_t layer = 0; layer < tile.layerCount; ++layer) {
            builtLayers.push_back(RoomTemplate::Layer{sheetIndex(tile.layerPath(layer, defaultTexture)),
                                                      tile.rawLayer && *tile.rawLayer == layer});
        }
        return Placed{tile.column, static_cast<std::uint32_t>(built.size() - 1)};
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

private:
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

    std::uint32_t sheetIndex(std::string_view path) {
        if (const auto known = indexOf.find(path); known != indexOf.end()) return known->second;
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

// --- Templates of a generation ---

void RoomTemplates::release() {
    entries.clear();
    const std::lock_guard<std::mutex> lock(offeredMutex);
    offered.clear();
}

void RoomTemplates::offer(const std::string& path, std::shared_ptr<const RoomTemplate> room) {
    const std::lock_guard<std::mutex> lock(offeredMutex);
    offered.emplace(path, std::move(room));
}

std::shared_ptr<const RoomTemplate> RoomTemplates::takeOffered(const std::string& path) {
    const std::lock_guard<std::mutex> lock(offeredMutex);
    const auto found = offered.find(path);
    if (found == offered.end()) return nullptr;
    std::shared_ptr<const RoomTemplate> room = std::move(found->second);
    offered.erase(found);
    return room;
}
