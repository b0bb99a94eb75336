#include "check/roomFileCheck.h"

#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "check/keyCheck.h"
#include "core/jsonRead.h"
#include "tilemap/mapFile.h"

using nlohmann::json;

namespace {

// Places in a room, listed as "row 3 column 20, row 4 column 21 and 6 more" (or "entry 21" where
// the column is not known).
class Places {
public:
    explicit Places(const char* within = "column") : within(within) {}
    void add(int row, int column) { places.emplace_back(row, column); }
    bool empty() const { return places.empty(); }
    std::size_t size() const { return places.size(); }
    std::string describe() const {
        constexpr std::size_t kShown = 3;
        std::string text;
        for (std::size_t i = 0; i < places.size() && i < kShown; ++i) {
            if (i > 0) text += ", ";
            text += "row " + std::to_string(places[i].first) + " " + within + " " +
                    std::to_string(places[i].second);
        }
        if (places.size() > kShown) text += " and " + std::to_string(places.size() - kShown) + " more";
        return text;
    }

private:
    const char* within;
    std::vector<std::pair<int, int>> places;
};

std::string plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Unknown keys at each level of a room file, wherever the loader would look for known ones.
void checkKeys(const json& document, const std::string& path, Findings& findings) {
    KeyTally top(mapFile::kDocumentKeys);
    KeyTally tileKeys(mapFile::kTileKeys);
    KeyTally propertyKeys(mapFile::kPropertyKeys);
    Places notObjects("entry");
    top.add(document);
    const json& rows = jsonRead::member(document, "rows");
    if (rows.is_array()) {
        for (std::size_t rowNumber = 0; rowNumber < rows.size(); ++rowNumber) {
            const json& row = rows[rowNumber];
            if (!row.is_array()) continue;
            for (std::size_t position = 0; position < row.size(); ++position) {
                const json& entry = row[position];
                tileKeys.add(entry);
                if (!entry.is_object() || !entry.contains("properties")) continue;
                const json& properties = entry["properties"];
                if (properties.is_object()) {
                    propertyKeys.add(properties);
                } else {
                    notObjects.add(static_cast<int>(rowNumber), static_cast<int>(position));
                }
            }
        }
    }
    top.report(findings, path, "the top level", "objects");
    tileKeys.report(findings, path, "a tile entry", "tile entries");
    propertyKeys.report(findings, path, "a tile's \"properties\"", "tiles' \"properties\"");
    if (!notObjects.empty()) {
        addError(findings, path, "\"properties\" that is not an object is ignored: " + notObjects.describe());
    }
}

// What the rows builder sees of the entries' own tiles, besides the tiles themselves.
struct EntryNotes {
    std::set<const json*> placed;  // entries the loader reads; the others lie past the width
    Places rawBeyondLayers;
    Places exitOutOfRange;
    std::array<Places, kSideCount> doorsOffEdge;  // by side
};

// Whether a door tile for `side` lies on that edge of a room of width × height tiles.
bool onEdge(int side, int column, int row, int width, int height) {
    if (side == Side::Up) return row == 0;
    if (side == Side::Right) return column == width - 1;
    if (side == Side::Down) return row == height - 1;
    return column == 0;
}

void checkDoorEdges(const EntryNotes& notes, const std::string& path, Findings& findings) {
    static const char* const kEdges[] = {"top", "right", "bottom", "left"};
    for (int side : kSides) {
        const Places& places = notes.doorsOffEdge[side];
        if (places.empty()) continue;
        addWarning(findings, path,
                   plural(places.size(), "door tile", "door tiles") + " with \"exit\" " +
                       std::to_string(side) + " not on the room's " + kEdges[side] +
                       " edge: " + places.describe());
    }
}

// Tiles with no layer show nothing unless a whole-sheet layer of a tile above or to their left
// reaches over them; a whole-sheet layer must not reach beyond the room either.
void checkHoles(const std::vector<std::vector<Tile>>& rows, int width, int height, int tileWidth,
                int tileHeight, SheetProbe& sheets, const std::string& path, Findings& findings) {
    std::set<std::pair<int, int>> covered;  // (row, column)
    Places beyondRoom;
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                if (!tile.rawFlags[layer]) continue;
                const SheetSize& size = sheets.probe(tile.sprites[layer]);
                if (!size.readable) continue;
                const int columns = (size.width + tileWidth - 1) / tileWidth;
                const int rowsCovered = (size.height + tileHeight - 1) / tileHeight;
                if (tile.column + columns > width || tile.row + rowsCovered > height) {
                    beyondRoom.add(tile.row, tile.column);
                }
                for (int r = tile.row; r < tile.row + rowsCovered; ++r) {
                    for (int c = tile.column; c < tile.column + columns; ++c) covered.emplace(r, c);
                }
            }
        }
    }
    Places holes;
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            if (tile.sprites.empty() && !covered.count({tile.row, tile.column}))
                holes.add(tile.row, tile.column);
        }
    }
    if (!holes.empty()) {
        addError(
            findings, path,
            plural(holes.size(), "tile has", "tiles have") +
                " no layer and no whole-sheet layer covers them, so they show nothing: " + holes.describe());
    }
    if (!beyondRoom.empty()) {
        addError(findings, path,
                 plural(beyondRoom.size(), "whole-sheet layer reaches", "whole-sheet layers reach") +
                     " beyond the room's edge: " + beyondRoom.describe());
    }
}

void checkRows(const std::vector<std::vector<Tile>>& rows, int width, int height, const std::string& path,
               Findings& findings) {
    const int rowCount = static_cast<int>(rows.size());
    if (rowCount > height) {
        addError(findings, path,
                 plural(rows.size(), "row", "rows") + " where \"size\" declares a height of " +
                     std::to_string(height) + ": the rows from " + std::to_string(height) +
                     " on are drawn below the room");
    } else if (rowCount < height) {
        addError(findings, path,
                 "only " + plural(rows.size(), "row", "rows") + " of the declared height " +
                     std::to_string(height) + ": the rows from " + std::to_string(rowCount) +
                     " on stay empty (rows are not filled in)");
    }
    Places beyondWidth;
    Places sharedColumns;
    for (const std::vector<Tile>& row : rows) {
        std::set<int> columns;
        for (const Tile& tile : row) {
            if (tile.column >= width) beyondWidth.add(tile.row, tile.column);
            if (!columns.insert(tile.column).second) sharedColumns.add(tile.row, tile.column);
        }
    }
    if (!beyondWidth.empty()) {
        addError(findings, path,
                 plural(beyondWidth.size(), "tile lies", "tiles lie") + " beyond the declared width " +
                     std::to_string(width) + " and " + (beyondWidth.size() == 1 ? "is" : "are") +
                     " drawn outside the room: " + beyondWidth.describe());
    }
    if (!sharedColumns.empty()) {
        addError(
            findings, path,
            plural(sharedColumns.size(), "tile comes", "tiles come") +
                " after a tile at the same column or further right, so two tiles are drawn in one place: " +
                sharedColumns.describe());
    }
}

void checkIgnoredEntries(const json& document, const EntryNotes& notes, int width, const std::string& path,
                         Findings& findings) {
    Places ignored("entry");
    int rowNumber = 0;
    for (const json& row : jsonRead::member(document, "rows")) {
        int position = 0;
        for (const json& entry : row) {
            if (notes.placed.count(&entry) == 0) ignored.add(rowNumber, position);
            ++position;
        }
        ++rowNumber;
    }
    if (!ignored.empty()) {
        addError(findings, path,
                 plural(ignored.size(), "tile entry comes", "tile entries come") +
                     " after its row has reached the declared width " + std::to_string(width) + " and " +
                     (ignored.size() == 1 ? "is" : "are") + " ignored: " + ignored.describe());
    }
}

std::vector<SheetUse> listSheets(const std::vector<std::vector<Tile>>& rows, int tileWidth, int tileHeight) {
    std::vector<SheetUse> sheets;
    std::map<std::string, std::size_t> position;
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            for (const std::string& sheet : tile.sprites) {
                const auto [found, isNew] = position.emplace(sheet, sheets.size());
                if (isNew) sheets.push_back(SheetUse{sheet, 0, tileWidth, tileHeight});
                ++sheets[found->second].layers;
            }
        }
    }
    return sheets;
}

// Names what the loader was reading when it failed: a missing header key, or the tile entry.
std::string failurePlace(const json& document, int row, const json* entry) {
    if (row < 0) {
        for (const char* key : {"size", "sizeTile", "defaultTexture"}) {
            if (document.is_object() && !document.contains(key))
                return std::string(" (\"") + key + "\" is missing)";
        }
        return "";
    }
    if (entry == nullptr) return " (at row " + std::to_string(row) + ")";
    const json& rows = jsonRead::member(document, "rows");
    if (!rows.is_array() || static_cast<std::size_t>(row) >= rows.size())
        return " (at row " + std::to_string(row) + ")";
    int position = 0;
    for (const json& candidate : rows[row]) {
        if (&candidate == entry) break;
        ++position;
    }
    std::string missing;
    for (const char* key : {"tile", "sprites"}) {
        if (entry->is_object() && !entry->contains(key))
            missing = std::string(", which has no \"") + key + "\"";
    }
    return " (at row " + std::to_string(row) + " entry " + std::to_string(position) + missing + ")";
}

}  // namespace

RoomFileReport checkRoomFile(const std::string& path, SheetProbe& sheets) {
    RoomFileReport report;
    Findings& findings = report.findings;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        addError(findings, path, "room file does not exist");
        return report;
    }
    json document;
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;
    std::vector<std::vector<Tile>> rows;
    EntryNotes notes;
    // Where the loader is when a tile fails: the row, and the entry being read.
    int currentRow = -1;
    const json* currentEntry = nullptr;
    try {
        document = jsonRead::readFile(path);
        checkKeys(document, path, findings);
        mapFile::readHeader(document, width, height, tileWidth, tileHeight, defaultTexture);
        report.hasPixelSize = true;
        report.pixelWidth = width * tileWidth;
        report.pixelHeight = height * tileHeight;
        mapFile::readRows(
            document, width,
            [&](const json& entry, bool isDefault, int column, int row) {
                currentRow = row;
                currentEntry = isDefault ? nullptr : &entry;
                mapFile::TileProperties properties;
                Tile tile = mapFile::readTile(entry, isDefault, column, row, width, defaultTexture, &properties);
                if (!isDefault) {
                    notes.placed.insert(&entry);
                    if (properties.rawLayer && *properties.rawLayer >= tile.sprites.size()) {
                        notes.rawBeyondLayers.add(row, tile.column);
                    }
                    // -1 is the loader's own "no door"; other values outside 0 to 3 are slips.
                    if (properties.exit && (*properties.exit < -1 || *properties.exit > 3)) {
                        notes.exitOutOfRange.add(row, tile.column);
                    }
                    if (tile.exit >= 0 && !onEdge(tile.exit, tile.column, row, width, height)) {
                        notes.doorsOffEdge[tile.exit].add(row, tile.column);
                    }
                }
                return tile;
            },
            rows);
        report.loaded = true;
    } catch (const std::exception& error) {
        addError(findings, path,
                 "room file cannot be loaded" + failurePlace(document, currentRow, currentEntry) + ": " +
                     error.what());
        return report;
    }

    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            if (tile.exit >= 0) report.doors[tile.exit] = true;
        }
    }
    checkRows(rows, width, height, path, findings);
    checkIgnoredEntries(document, notes, width, path, findings);
    if (!notes.rawBeyondLayers.empty()) {
        addError(findings, path,
                 "\"loadRawImage\" names a layer the tile does not have, so it is ignored: " +
                     notes.rawBeyondLayers.describe());
    }
    if (!notes.exitOutOfRange.empty()) {
        addError(findings, path,
                 "\"exit\" is not 0 to 3 (up, right, down, left), so the tile is no door: " +
                     notes.exitOutOfRange.describe());
    }
    checkDoorEdges(notes, path, findings);
    checkHoles(rows, width, height, tileWidth, tileHeight, sheets, path, findings);
    report.sheets = listSheets(rows, tileWidth, tileHeight);
    return report;
}
