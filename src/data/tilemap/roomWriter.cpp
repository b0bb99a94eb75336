/*
 * Writes a room as JSON text, one tile entry to a line, in either of two ways. A RoomDraft becomes
 * an ordered document through roomDocument, which the first roomText lays out; an IndexedRoomDraft
 * is written straight to text by the second, with no document for its rows. Both ask
 * writtenColumns which tiles may be left out, and both use the same separators and indents, so a
 * change to the layout in one must be made in the other.
 */
#include "tilemap/roomWriter.h"

#include <algorithm>
#include <charconv>
#include <optional>

using nlohmann::ordered_json;

namespace {

// A tile may be left out only if it equals what a reader puts in a gap: one layer of the default
// sheet and no properties. Two layers of the default sheet do not qualify.
bool isPlainDefault(const WrittenTile& tile, const std::string& defaultTexture) {
    return tile.sprites.size() == 1 && tile.sprites[0] == defaultTexture && !tile.hasProperties();
}

// The keys keep the order in which they are set here. A negative exit or raw layer means none and
// is not written, while 0 is a real value.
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

// The columns of a row of `columns` tiles that are written, left to right (see GapTiles).
template <typename PlainDefault, typename HasProperties>
void writtenColumns(int columns, GapTiles gaps, const PlainDefault& plainDefault, const HasProperties& hasProperties,
                    std::vector<int>& written) {
    written.clear();
    // From the right, so that whether the entry after a tile has properties is known.
    bool nextHasProperties = false;
    // A reader gives an entry's properties to the gap before it too, so a plain tile just before
    // such an entry must be written. With columns 0 to 3 plain except for an exit on 2, column 3
    // is left out, 2 is written, 1 is written to shield itself, and 0 is left out because 1 has no
    // properties. The result is 1, 2.
    for (int column = columns - 1; column >= 0; --column) {
        if (gaps == GapTiles::LeaveOutPlain && plainDefault(column) && !nextHasProperties) continue;
        written.push_back(column);
        nextHasProperties = hasProperties(column);
    }
    std::reverse(written.begin(), written.end());
}

// The longest value, the lowest 64-bit number, takes 20 characters with its sign. to_chars adds no
// terminator, so the text is appended up to the returned end.
void appendNumber(std::string& text, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

}  // namespace

ordered_json roomDocument(const RoomDraft& room, GapTiles gaps) {
    ordered_json rows = ordered_json::array();
    std::vector<int> columns;
    for (const std::vector<WrittenTile>& row : room.rows) {
        const auto tileAt = [&row](int column) -> const WrittenTile& { return row[static_cast<std::size_t>(column)]; };
        // The row's own length counts here, not room.width.
        writtenColumns(
            static_cast<int>(row.size()), gaps,
            [&](int column) { return isPlainDefault(tileAt(column), room.defaultTexture); },
            [&](int column) { return tileAt(column).hasProperties(); }, columns);
        ordered_json entries = ordered_json::array();
        for (const int column : columns) entries.push_back(entryOf(tileAt(column), column));
        rows.push_back(std::move(entries));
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
        // The text starts as two characters, so a greater length means that a key has been written
        // and a comma is due.
        if (text.size() > 2) text += ",\n";
        // Dumping the key quotes and escapes it.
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
            // A row with every tile left out closes on the same line as "[]"; it still has to be
            // written, since a row's number is its place in the array.
            text += entries.empty() ? "]" : "\n    ]";
        }
        text += item.value().empty() ? "]" : "\n  ]";
    }
    return text + "\n}\n";
}

std::string roomText(const IndexedRoomDraft& room, GapTiles gaps) {
    // Each sheet's path as the document's dump writes it, made once for each sheet the room names.
    std::vector<bool> named(room.sheets.size(), false);
    // at() throws for an index past the sheets. These two checks cover the default sheet and every
    // sprite, so the unchecked lookups in `names` below stay in range.
    named.at(room.defaultTexture) = true;
    for (const std::uint32_t sheet : room.sprites) named.at(sheet) = true;
    std::vector<std::string> names(room.sheets.size());
    // Only an estimate to spare reallocations: 10 tiles give 608 bytes before their sheet names
    // are added. The text still grows if it is too small.
    std::size_t size = 128 + room.tiles.size() * 48;
    for (std::size_t sheet = 0; sheet < names.size(); ++sheet) {
        if (named[sheet]) names[sheet] = ordered_json(room.sheets[sheet]).dump();
    }
    for (const std::uint32_t sheet : room.sprites) size += names[sheet].size() + 1;
    std::string text;
    text.reserve(size);
    // Numbers in an array are joined by a bare comma, as dump() writes them: "[20,15]".
    text += "{\n  \"size\": [";
    appendNumber(text, room.width);
    text += ",";
    appendNumber(text, room.height);
    text += "],\n  \"sizeTile\": [";
    appendNumber(text, room.tileWidth);
    text += ",";
    appendNumber(text, room.tileHeight);
    text += "],\n  \"defaultTexture\": ";
    text += names[room.defaultTexture];
    text += ",\n  \"rows\": [";
    std::vector<int> columns;
    for (int row = 0; row < room.height; ++row) {
        const auto tileAt = [&](int column) -> const IndexedRoomDraft::Tile& {
            // Tiles lie row by row, so with a width of 20, row 2, column 3 is tile 43. There must
            // be width times height of them, as the index is not checked.
            return room.tiles[static_cast<std::size_t>(row) * static_cast<std::size_t>(room.width) +
                              static_cast<std::size_t>(column)];
        };
        writtenColumns(
            room.width, gaps,
            [&](int column) {
                const IndexedRoomDraft::Tile& tile = tileAt(column);
                // The count is tested first, so a tile without sprites never has its firstSprite
                // looked up. Sheets are compared by index, not by path.
                return tile.spriteCount == 1 && room.sprites[tile.firstSprite] == room.defaultTexture &&
                       !tile.hasProperties();
            },
            [&](int column) { return tileAt(column).hasProperties(); }, columns);
        text += row == 0 ? "\n    [" : ",\n    [";
        for (std::size_t entry = 0; entry < columns.size(); ++entry) {
            const IndexedRoomDraft::Tile& tile = tileAt(columns[entry]);
            text += entry == 0 ? "\n      {\"tile\":" : ",\n      {\"tile\":";
            appendNumber(text, columns[entry]);
            text += ",\"sprites\":[";
            for (std::uint32_t sprite = 0; sprite < tile.spriteCount; ++sprite) {
                if (sprite > 0) text += ',';
                text += names[room.sprites[tile.firstSprite + sprite]];
            }
            text += ']';
            if (tile.hasProperties()) {
                text += ",\"properties\":{";
                if (tile.exit >= 0) {
                    text += "\"exit\":";
                    appendNumber(text, tile.exit);
                }
                if (tile.rawLayer >= 0) {
                    // The comma depends on whether an exit came before: exit 2 and raw layer 0
                    // give {"exit":2,"loadRawImage":0}.
                    text += tile.exit >= 0 ? ",\"loadRawImage\":" : "\"loadRawImage\":";
                    appendNumber(text, tile.rawLayer);
                }
                text += '}';
            }
            text += '}';
        }
        text += columns.empty() ? "]" : "\n    ]";
    }
    text += room.height == 0 ? "]" : "\n  ]";
    // The extra keys come after "rows", so each one starts with a comma; with none, nothing is
    // added.
    for (const auto& item : room.extra.items()) {
        text += ",\n  " + ordered_json(item.key()).dump() + ": " + item.value().dump();
    }
    text += "\n}\n";
    return text;
}
