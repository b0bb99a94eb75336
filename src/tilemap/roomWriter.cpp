#include "tilemap/roomWriter.h"

#include <algorithm>

using nlohmann::ordered_json;

namespace {

bool isPlainDefault(const WrittenTile& tile, const std::string& defaultTexture) {
    return tile.sprites.size() == 1 && tile.sprites[0] == defaultTexture && !tile.hasProperties();
}

ordered_json entryOf(const WrittenTile& tile, int column) {
    ordered_json entry;
    entry["tile"] = column;
    entry["sprites"] = tile.sprites;
    if (tile.hasProperties()) {
        ordered_json properties = ordered_json::object();
        if (tile.exit >= 0) properties["exit"] = tile.exit;
        if (tile.rawLayer >= 0) properties["loadRawImage"] = tile.rawLayer;
        entry["properties"] = properties;
    }
    return entry;
}

}  // namespace

ordered_json roomDocument(const RoomDraft& room, GapTiles gaps) {
    ordered_json rows = ordered_json::array();
    for (const std::vector<WrittenTile>& row : room.rows) {
        std::vector<ordered_json> entries;
        // From the right, so that whether the entry after a tile has properties is known.
        bool nextHasProperties = false;
        for (int column = static_cast<int>(row.size()) - 1; column >= 0; --column) {
            const WrittenTile& tile = row[static_cast<std::size_t>(column)];
            const bool leftOut =
                gaps == GapTiles::LeaveOutPlain && isPlainDefault(tile, room.defaultTexture) && !nextHasProperties;
            if (leftOut) continue;
            entries.push_back(entryOf(tile, column));
            nextHasProperties = tile.hasProperties();
        }
        std::reverse(entries.begin(), entries.end());
        rows.push_back(ordered_json(entries));
    }
    ordered_json document;
    document["size"] = {room.width, room.height};
    document["sizeTile"] = {room.tileWidth, room.tileHeight};
    document["defaultTexture"] = room.defaultTexture;
    document["rows"] = rows;
    return document;
}

std::string roomText(const ordered_json& room) {
    std::string text = "{\n";
    for (const auto& item : room.items()) {
        if (text.size() > 2) text += ",\n";
        text += "  " + ordered_json(item.key()).dump() + ": ";
        if (item.key() != "rows") {
            text += item.value().dump();
            continue;
        }
        text += "[";
        for (std::size_t row = 0; row < item.value().size(); ++row) {
            const ordered_json& entries = item.value()[row];
            text += row == 0 ? "\n    [" : ",\n    [";
            for (std::size_t entry = 0; entry < entries.size(); ++entry) {
                text += (entry == 0 ? "\n      " : ",\n      ") + entries[entry].dump();
            }
            text += entries.empty() ? "]" : "\n    ]";
        }
        text += item.value().empty() ? "]" : "\n  ]";
    }
    return text + "\n}\n";
}
