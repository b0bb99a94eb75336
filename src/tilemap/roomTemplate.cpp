#include "tilemap/roomTemplate.h"

#include <algorithm>
#include <climits>
#include <exception>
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

    // Records one tile and its layers, in build order.
    Placed add(const Tile& tile) {
        RoomTemplate::TemplateTile record;
        record.index = tile.index;
        record.column = tile.column;
        record.row = tile.row;
        record.exit = tile.exit;
        record.layerCount = static_cast<std::uint32_t>(std::max(tile.sprites.size(), tile.textures.size()));
        std::vector<RoomTemplate::Layer> layers(record.layerCount);
        for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
            layers[layer].sheet = sheetIndex(tile.sprites[layer]);
            layers[layer].raw = layer < tile.rawFlags.size() && tile.rawFlags[layer];
        }
        for (std::size_t layer = tile.sprites.size(); layer < layers.size(); ++layer) layers[layer].sheet = unnamed();
        built.push_back(Built{record, std::move(layers)});
        return Placed{tile.column, static_cast<std::uint32_t>(built.size() - 1)};
    }

    // Lays the records out in drawing order: the kept rows, then the tiles built for the row that
    // failed; buildOrder gives the build order in that layout.
    void finish(const std::vector<std::vector<Placed>>& rows) {
        std::vector<std::uint32_t> placeOf(built.size(), UINT32_MAX);
        const auto place = [&](std::uint32_t record) {
            placeOf[record] = static_cast<std::uint32_t>(room.tiles.size());
            RoomTemplate::TemplateTile tile = built[record].tile;
            tile.firstLayer = static_cast<std::uint32_t>(room.layers.size());
            room.tiles.push_back(tile);
            room.layers.insert(room.layers.end(), built[record].layers.begin(), built[record].layers.end());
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
    struct Built {
        RoomTemplate::TemplateTile tile;
        std::vector<RoomTemplate::Layer> layers;
    };

    std::uint32_t sheetIndex(const std::string& path) {
        const auto [known, added] = indexOf.emplace(path, static_cast<std::uint32_t>(room.sheetPaths.size()));
        if (added) room.sheetPaths.push_back(path);
        return known->second;
    }
    // The sheet of a layer given only as a texture.
    std::uint32_t unnamed() { return sheetIndex(""); }

    RoomTemplate& room;
    std::vector<Built> built;
    std::unordered_map<std::string, std::uint32_t> indexOf;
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
                return writer.add(mapFile::readTile(entry, isDefault, column, row, room.width, room.defaultTexture));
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
