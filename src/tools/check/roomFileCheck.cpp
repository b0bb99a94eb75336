/*
 * Turns one room document into a report: findings worded for the person who wrote it, and the
 * room's pixel size, door spans and sheets. checkRoomDocument leads the way. It stops early on
 * text that is too long, cannot be opened or is not JSON, then looks at keys and fractions and
 * runs readHeader and readRows with a callback that builds each tile and fills EntryNotes. The
 * later checks work on those tiles and notes together, so they run only once every row has been
 * read; a DataFault ends the check with one error. Findings are placed by JSON pointers, found by
 * column in tilePath and by address in pathOfEntry, so the document must not be copied or changed
 * during a check.
 */
#include "check/roomFileCheck.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "check/fileKind.h"
#include "check/keyCheck.h"
#include "core/jsonRead.h"
#include "core/sourceDocument.h"
#include "core/wording.h"
#include "tilemap/mapFile.h"
#include "tilemap/roomFaultWords.h"

using nlohmann::json;

namespace {

// Also the mark by which listSheets knows the path of a tile entry: /rows is the grandparent of
// /rows/3/1, but not of /rows/3 or of /rows itself.
const JsonPath kRows = JsonPath("/rows");
const JsonPath kSize = JsonPath("/size");
const JsonPath kDefaultTexture = JsonPath("/defaultTexture");

// `position` is the index in the row's array, not the tile's column; the two differ as soon as a
// row leaves tiles out.
JsonPath entryPath(std::size_t row, std::size_t position) { return kRows / row / position; }

// The entry of a row that placed the tile at `column`, or the row itself for a default tile.
JsonPath tilePath(const json& document, int row, int column) {
    // Without an array of rows, or with a row number past its end, no deeper place can be named,
    // so the list as a whole stands for the tile.
    const json& rows = jsonRead::member(document, "rows");
    if (!rows.is_array() || static_cast<std::size_t>(row) >= rows.size()) return kRows;
    const json& entries = rows[static_cast<std::size_t>(row)];
    if (entries.is_array()) {
        // The column has to be searched for, since gaps shift it away from the position: in a row
        // with tiles 0, 5 and 9, column 5 is found at position 1. Of two entries with the same
        // column the first is returned.
        for (std::size_t position = 0; position < entries.size(); ++position) {
            const json& entry = entries[position];
            if (!entry.is_object()) continue;
            const auto tile = entry.find("tile");
            if (tile != entry.end() && tile->is_number() && tile->get<double>() == column)
                return entryPath(row, position);
        }
    }
    // No entry names this column, so the tile was filled in and the row is the closest place to
    // point at.
    return kRows / static_cast<std::size_t>(row);
}

// Places in a room, listed as "row 3 column 20, row 4 column 21 and 6 more" (or "entry 21" where
// the column is not known); a finding about them stands at the first.
class Places {
public:
    // The pointer is kept, not the text, so `within` must outlive the object; the callers pass
    // string literals.
    explicit Places(const char* within = "column") : within(within) {}
    void add(int row, int column, JsonPath at) {
        // Only the path of the first place is kept, so the order of the calls decides where the
        // finding stands. The callers walk the rows from the top, which puts it at the topmost
        // place.
        if (places.empty()) first = std::move(at);
        places.emplace_back(row, column);
    }
    bool empty() const { return places.empty(); }
    std::size_t size() const { return places.size(); }
    const JsonPath& firstPath() const { return first; }
    std::string describe() const {
        // Three places are written out and the rest are counted: eight places give three of them
        // and then "and 5 more". With none added the text is empty, so callers test empty() first.
        constexpr std::size_t kShown = 3;
        std::string text;
        for (std::size_t i = 0; i < places.size() && i < kShown; ++i) {
            if (i > 0) text += ", ";
            text += "row " + std::to_string(places[i].first) + " " + within + " " + std::to_string(places[i].second);
        }
        if (places.size() > kShown) text += " and " + std::to_string(places.size() - kShown) + " more";
        return text;
    }

private:
    const char* within;
    // Row and column, or row and entry, in the order added. Repeats are kept, so size() counts
    // tiles or entries rather than distinct places.
    std::vector<std::pair<int, int>> places;
    JsonPath first;
};

// Only a count of 1 takes the singular, so zero reads as "0 tiles".
std::string plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// --- Why the loader stops ---

// Where an entry stands in the document: /rows/r/e, found by address.
JsonPath pathOfEntry(const json& document, int row, const json* entry) {
    // No entry, or the document itself, gives the root pointer. The document comes up because the
    // tiles filling a row's end are built from it.
    if (entry == nullptr || entry == &document) return JsonPath();
    const json& rows = jsonRead::member(document, "rows");
    if (!rows.is_array() || row < 0 || static_cast<std::size_t>(row) >= rows.size()) return kRows;
    const json& entries = rows[static_cast<std::size_t>(row)];
    // The entry may be the row value itself, which then has no position below it.
    if (&entries == entry) return kRows / static_cast<std::size_t>(row);
    std::size_t position = 0;
    // Addresses are compared, not values, because two entries can be equal in content. This works
    // only for a pointer into this very document; a copy of the entry would not be found and would
    // be placed at its row.
    for (const json& candidate : entries) {
        if (&candidate == entry) return entryPath(static_cast<std::size_t>(row), position);
        ++position;
    }
    return kRows / static_cast<std::size_t>(row);
}

// --- Checks of the loaded room ---

// Unknown keys at each level of a room file, wherever the loader would look for known ones.
void checkKeys(const SourceDocument& source, Findings& findings) {
    const json& document = source.value;
    // Each level has its own list of known keys, so a key that is fine in a tile entry still
    // counts as unknown at the top. The tallies gather over the whole file and are reported after
    // the walk.
    KeyTally top(mapFile::kDocumentKeys);
    KeyTally tileKeys(mapFile::kTileKeys);
    KeyTally propertyKeys(mapFile::kPropertyKeys);
    Places notObjects("entry");
    top.add(document, JsonPath());
    // The top level's "properties" goes into the same tally as the tiles' own, as it holds the
    // same keys and is applied to tiles too.
    if (const auto properties = document.find("properties"); properties != document.end()) {
        propertyKeys.add(*properties, JsonPath("/properties"));
    }
    const json& rows = jsonRead::member(document, "rows");
    if (rows.is_array()) {
        for (std::size_t rowNumber = 0; rowNumber < rows.size(); ++rowNumber) {
            const json& row = rows[rowNumber];
            if (!row.is_array()) continue;
            for (std::size_t position = 0; position < row.size(); ++position) {
                const json& entry = row[position];
                tileKeys.add(entry, entryPath(rowNumber, position));
                // The lookup on the next line is on a const value and may not be made for a
                // missing key, so contains() has to come first.
                if (!entry.is_object() || !entry.contains("properties")) continue;
                const json& properties = entry["properties"];
                if (properties.is_object()) {
                    propertyKeys.add(properties, entryPath(rowNumber, position) / "properties");
                } else {
                    // What is recorded here is the position in the row, which is why this list is
                    // worded with "entry": the entry's column may be absent or malformed.
                    notObjects.add(static_cast<int>(rowNumber), static_cast<int>(position),
                                   entryPath(rowNumber, position) / "properties");
                }
            }
        }
    }
    top.report(findings, source, "the top level", "objects");
    tileKeys.report(findings, source, "a tile entry", "tile entries");
    propertyKeys.report(findings, source, "a tile's \"properties\"", "tiles' \"properties\"");
    if (!notObjects.empty()) {
        source.add(findings, Severity::Error, notObjects.firstPath(),
                   "\"properties\" that is not an object is ignored: " + notObjects.describe());
    }
}

// Whole numbers the loader takes with their fraction dropped, each named where it is written.
void checkFractions(const SourceDocument& source, Findings& findings) {
    const json& document = source.value;
    // The cast cuts towards zero, so 2.9 is reported as read as 2 and -1.5 as -1. The message
    // shows the value as the file has it.
    auto note = [&](const json& value, const JsonPath& at) {
        if (isFractional(value)) {
            source.add(findings, Severity::Warning, at,
                       value.dump() + " is read as the whole number " +
                           std::to_string(static_cast<long long>(value.get<double>())));
        }
    };
    for (const char* key : {"size", "sizeTile"}) {
        const json& pair = jsonRead::member(document, key);
        if (!pair.is_array()) continue;
        // Both keys hold a pair, so elements past the second are not looked at, and a shorter
        // array is walked only as far as it goes.
        for (std::size_t element = 0; element < pair.size() && element < 2; ++element) {
            note(pair[element], JsonPath() / key / element);
        }
    }
    const json& rows = jsonRead::member(document, "rows");
    if (!rows.is_array()) return;
    for (std::size_t rowNumber = 0; rowNumber < rows.size(); ++rowNumber) {
        if (!rows[rowNumber].is_array()) continue;
        for (std::size_t position = 0; position < rows[rowNumber].size(); ++position) {
            const json& entry = rows[rowNumber][position];
            if (!entry.is_object()) continue;
            const JsonPath at = entryPath(rowNumber, position);
            if (const auto tile = entry.find("tile"); tile != entry.end()) note(*tile, at / "tile");
            const auto properties = entry.find("properties");
            // Without an object there are no values to look up; checkKeys has already reported
            // "properties" of another type.
            if (properties == entry.end() || !properties->is_object()) continue;
            for (const char* key : mapFile::kPropertyKeys) {
                if (const auto value = properties->find(key); value != properties->end())
                    note(*value, at / "properties" / key);
            }
        }
    }
}

// The tiles a row leaves out before an entry, which the loader builds with that entry's properties:
// its "exit" (kept from 0 to 3) and its "loadRawImage" (kept when 0, the default tile's one layer).
struct GapSpread {
    // The entry whose properties spread, pointing into the document. Together with `row` it tells
    // the callback whether the next default tile belongs to the same gap.
    const json* entry = nullptr;
    int row = 0;
    // Both ends belong to the gap: columns 4 to 6 are three tiles.
    int firstColumn = 0;
    int lastColumn = 0;
    // Below 0 the left-out tiles are no door tiles, and checkGapSpreads says nothing about it.
    int exit = -1;
    bool raw = false;
};

// What the rows builder sees of the entries' own tiles, besides the tiles themselves.
struct EntryNotes {
    std::vector<GapSpread> spreads;  // in the order of the rows and entries
    // Entries the loader reads, the others lying past the width; sorted once the rows are read.
    std::vector<const json*> placed;
    // Entries whose "loadRawImage" is not below their number of layers, placed at that key.
    Places rawBeyondLayers;
    Places exitOutOfRange;
    // Indexed by the tile's `exit`, so only a tile with an `exit` of 0 or more may be added.
    std::array<Places, kSideCount> doorsOffEdge;  // by side
    // The default tiles that fill the ends of the rows, built from the top level and so given its
    // "properties": how many, and how many of them that makes door tiles or whole-sheet layers.
    int endFillTiles = 0;
    int endFillDoors = 0;
    int endFillRaw = 0;
};

// Whether a door tile for `side` lies on that edge of a room of width × height tiles.
bool onEdge(int side, int column, int row, int width, int height) {
    // A room 10 tiles wide has its right edge at column 9. A corner tile lies on two edges and
    // passes for either side; whatever is not up, right or down is taken as left.
    if (sideAt(side) == Side::Up) return row == 0;
    if (sideAt(side) == Side::Right) return column == width - 1;
    if (sideAt(side) == Side::Down) return row == height - 1;
    return column == 0;
}

// Gives one warning per side, however many tiles are misplaced. The edge names must stay in the
// order of the side numbers, since the number written in "exit" picks the name.
void checkDoorEdges(const EntryNotes& notes, const SourceDocument& source, Findings& findings) {
    static const char* const kEdges[] = {"top", "right", "bottom", "left"};
    for (int side = 0; side < kSideCount; ++side) {
        const Places& places = notes.doorsOffEdge[side];
        if (places.empty()) continue;
        source.add(findings, Severity::Warning, places.firstPath(),
                   plural(places.size(), "door tile", "door tiles") + " with \"exit\" " + std::to_string(side) +
                       " not on the room's " + kEdges[side] + " edge: " + places.describe());
    }
}

// Width and height count tiles, the tile size is in pixels. readHeader fills all four before any
// check uses them; checkHoles divides by the tile size, so it must not be zero by then.
struct RoomShape {
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
};

// Tiles with no layer show nothing unless a whole-sheet layer of a tile above or to their left
// reaches over them; a whole-sheet layer must not reach beyond the room either. Coverage is
// counted on the room's own cells only, so a huge sheet costs no more than a small one.
void checkHoles(const std::vector<std::vector<Tile>>& rows, const RoomShape& room, SharedSheetProbe& sheets,
                const SourceDocument& source, Findings& findings) {
    const int width = room.width;
    const int height = room.height;
    // Corner marks of every covered rectangle, summed up below into a count per cell.
    std::vector<int> marks(static_cast<std::size_t>(width + 1) * (height + 1), 0);
    auto mark = [&](int row, int column, int delta) {
        marks[static_cast<std::size_t>(row) * (width + 1) + column] += delta;
    };
    Places beyondRoom;
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                if (!tile.rawFlags[layer]) continue;
                const SheetSize size = sheets.probe(tile.sprites[layer]);
                // A sheet that cannot be read has no size to go by, so it covers nothing here and
                // is not counted as reaching beyond the room.
                if (!size.readable) continue;
                // Rounded up, so a cell covered in part counts as covered: a sheet 100 pixels wide
                // on tiles of 32 gives (100 + 31) / 32 = 4 columns.
                const long long columns = (size.width + room.tileWidth - 1) / room.tileWidth;
                const long long rowsCovered = (size.height + room.tileHeight - 1) / room.tileHeight;
                // Measured before the rectangle is cut to the room: a sheet of 3 columns placed at
                // column 8 ends at 11 and reaches beyond a room 10 wide.
                if (tile.column + columns > width || tile.row + rowsCovered > height) {
                    beyondRoom.add(tile.row, tile.column, tilePath(source.value, tile.row, tile.column));
                }
                // A tile outside the room has no cell among the marks, so it must be skipped
                // before its corners are written.
                if (tile.column >= width || tile.row >= height) continue;
                // The smaller value is taken as a long long and narrowed afterwards, so the end is
                // at most the room's own size and fits an int.
                const int lastColumn = static_cast<int>(std::min<long long>(width, tile.column + columns));
                const int lastRow = static_cast<int>(std::min<long long>(height, tile.row + rowsCovered));
                // The covering starts at the top left corner and is taken back right of the
                // rectangle and below it; the last mark restores what was taken twice. A 2 × 2
                // cover at row 0, column 0 puts 1 at (0,0), -1 at (0,2) and (2,0), and 1 at (2,2).
                mark(tile.row, tile.column, 1);
                mark(tile.row, lastColumn, -1);
                mark(lastRow, tile.column, -1);
                mark(lastRow, lastColumn, 1);
            }
        }
    }
    // Sums the marks in place, so that each cell ends up with the number of rectangles over it.
    // The order matters: the cells above and to the left must already be summed. Both of those
    // include the diagonal cell's sum, so it is subtracted once.
    for (int r = 0; r <= height; ++r) {
        for (int c = 0; c <= width; ++c) {
            int& cell = marks[static_cast<std::size_t>(r) * (width + 1) + c];
            if (r > 0) cell += marks[static_cast<std::size_t>(r - 1) * (width + 1) + c];
            if (c > 0) cell += marks[static_cast<std::size_t>(r) * (width + 1) + c - 1];
            if (r > 0 && c > 0) cell -= marks[static_cast<std::size_t>(r - 1) * (width + 1) + c - 1];
        }
    }
    // The bounds are tested before the index is formed, since rows can hold tiles past the
    // declared size. Such tiles count as not covered.
    auto covered = [&](int row, int column) {
        return row < height && column < width && marks[static_cast<std::size_t>(row) * (width + 1) + column] > 0;
    };
    Places holes;
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            // Only a tile with no layer at all can be a hole; one whose layers name unreadable
            // sheets is not reported here.
            if (tile.sprites.empty() && !covered(tile.row, tile.column))
                holes.add(tile.row, tile.column, tilePath(source.value, tile.row, tile.column));
        }
    }
    if (!holes.empty()) {
        source.add(findings, Severity::Error, holes.firstPath(),
                   plural(holes.size(), "tile has", "tiles have") +
                       " no layer and no whole-sheet layer covers them, so they show nothing: " + holes.describe());
    }
    if (!beyondRoom.empty()) {
        source.add(findings, Severity::Error, beyondRoom.firstPath(),
                   plural(beyondRoom.size(), "whole-sheet layer reaches", "whole-sheet layers reach") +
                       " beyond the room's edge: " + beyondRoom.describe());
    }
}

// Compares the rows with the declared size: first their number with the height, then each tile's
// column with the width and with the other columns of its row.
void checkRows(const std::vector<std::vector<Tile>>& rows, const RoomShape& room, const SourceDocument& source,
               Findings& findings) {
    const int rowCount = static_cast<int>(rows.size());
    const json& rowList = jsonRead::member(source.value, "rows");
    // With no "rows" in the file there is nothing there to point at, so a finding about missing
    // rows stands at the size that asks for them.
    const JsonPath rowsPlace = rowList.is_null() ? JsonPath("/size") : kRows;
    if (rowList.is_object()) {
        source.add(findings, Severity::Error, kRows,
                   "\"rows\" must be an array of rows, not an object: its values are read as rows, in the order of "
                   "their keys");
    }
    // The finding stands at the first row too many: with a height of 4 and six rows that is
    // /rows/4, as rows count from 0.
    if (rowCount > room.height) {
        source.add(findings, Severity::Error, kRows / static_cast<std::size_t>(room.height),
                   plural(rows.size(), "row", "rows") + " where \"size\" declares a height of " +
                       std::to_string(room.height) + ": the rows from " + std::to_string(room.height) +
                       " on are drawn below the room");
    } else if (rowCount < room.height) {
        source.add(findings, Severity::Error, rowsPlace,
                   "only " + plural(rows.size(), "row", "rows") + " of the declared height " +
                       std::to_string(room.height) + ": the rows from " + std::to_string(rowCount) +
                       " on stay empty (rows are not filled in)");
    }
    Places beyondWidth;
    Places sharedColumns;
    // Two stores, so that a single tile at a huge column costs one set element and not a vector of
    // that length.
    std::vector<char> taken;    // by column within the width
    std::set<int> takenBeyond;  // past it
    for (const std::vector<Tile>& row : rows) {
        // Emptied for each row, as the same column in two rows is no clash. The max keeps a
        // negative width from turning into a huge unsigned size.
        taken.assign(static_cast<std::size_t>(std::max(room.width, 0)), 0);
        takenBeyond.clear();
        for (const Tile& tile : row) {
            if (tile.column >= room.width)
                beyondWidth.add(tile.row, tile.column, tilePath(source.value, tile.row, tile.column));
            const bool within = tile.column >= 0 && tile.column < room.width;
            // Both branches mark the column and tell whether it was marked before, so the first
            // tile at a column is never listed: three tiles at column 2 give two places.
            const bool again = within ? std::exchange(taken[static_cast<std::size_t>(tile.column)], 1) != 0
                                      : !takenBeyond.insert(tile.column).second;
            // This also catches an entry that steps back. After an entry at column 5 the gap
            // before it is already filled, so a following entry at column 3 meets the default tile
            // there.
            if (again) sharedColumns.add(tile.row, tile.column, tilePath(source.value, tile.row, tile.column));
        }
    }
    if (!beyondWidth.empty()) {
        source.add(findings, Severity::Error, beyondWidth.firstPath(),
                   plural(beyondWidth.size(), "tile lies", "tiles lie") + " beyond the declared width " +
                       std::to_string(room.width) + " and " + (beyondWidth.size() == 1 ? "is" : "are") +
                       " drawn outside the room: " + beyondWidth.describe());
    }
    if (!sharedColumns.empty()) {
        source.add(findings, Severity::Error, sharedColumns.firstPath(),
                   plural(sharedColumns.size(), "tile comes", "tiles come") +
                       " after a tile at the same column or further right, so two tiles are drawn in one place: " +
                       sharedColumns.describe());
    }
}

// Tiles left out of a row take the properties of the entry after them: warned at that entry, since
// they look plain in the file.
void checkGapSpreads(const EntryNotes& notes, const std::string& defaultTexture, const SourceDocument& source,
                     Findings& findings) {
    // One spread can give two warnings, one for each property, or none when its entry has neither
    // effect on the gap.
    for (const GapSpread& spread : notes.spreads) {
        const int count = spread.lastColumn - spread.firstColumn + 1;
        const std::string columns =
            count == 1 ? "column " + std::to_string(spread.firstColumn)
                       : "columns " + std::to_string(spread.firstColumn) + "–" + std::to_string(spread.lastColumn);
        const std::string tiles = (count == 1 ? std::string("the tile") : "the " + std::to_string(count) + " tiles") +
                                  " left out before it (" + columns + " of row " + std::to_string(spread.row) + ")";
        const std::string fix = ": write " + std::string(count == 1 ? "that tile" : "those tiles") + " out to keep " +
                                (count == 1 ? "it" : "them") + " plain";
        // The entry is found again by its address, since the spread keeps no position.
        const JsonPath at = pathOfEntry(source.value, spread.row, spread.entry) / "properties";
        if (spread.exit >= 0) {
            source.add(findings, Severity::Warning, at / "exit",
                       "its \"exit\" " + std::to_string(spread.exit) + " also applies to " + tiles + ", which " +
                           (count == 1 ? "becomes a door tile" : "become door tiles") + fix);
        }
        if (spread.raw) {
            source.add(findings, Severity::Warning, at / "loadRawImage",
                       "its \"loadRawImage\" 0 also applies to " + tiles + ", which " +
                           (count == 1 ? "draws" : "draw") + " the default sheet \"" + defaultTexture +
                           "\" whole instead of one cell" + fix);
        }
    }
}

// The top level's "properties" is no unknown key: the loader gives it to the tiles that fill the
// ends of the rows, which look plain in the file.
void checkTopProperties(const EntryNotes& notes, const std::string& defaultTexture, const SourceDocument& source,
                        Findings& findings) {
    const json& document = source.value;
    if (!document.contains("properties")) return;
    const JsonPath at("/properties");
    const std::string tiles = plural(static_cast<std::size_t>(notes.endFillTiles), "tile", "tiles") +
                              " that fill the ends of the rows after their last entries";
    const std::string fix = ": move it into the tile entries it is meant for";
    // A count above zero means that the tiles got their exit from the top level's "properties", so
    // both lookups in the message find their key.
    if (notes.endFillDoors > 0) {
        source.add(findings, Severity::Warning, at / "exit",
                   "the top level's \"exit\" " + document["properties"]["exit"].dump() + " applies to the " + tiles +
                       ", which become door tiles" + fix);
    }
    if (notes.endFillRaw > 0) {
        source.add(findings, Severity::Warning, at / "loadRawImage",
                   "the top level's \"loadRawImage\" 0 applies to the " + tiles + ", which draw the default sheet \"" +
                       defaultTexture + "\" whole instead of one cell" + fix);
    }
    // Reached when neither effect was counted, which includes a room with no filled row ends; the
    // text then speaks of "0 tiles".
    if (notes.endFillDoors == 0 && notes.endFillRaw == 0) {
        source.add(findings, Severity::Warning, at,
                   "\"properties\" at the top level is read for the " + tiles +
                       ", but changes none of them; a tile's properties belong in its entry",
                   true);
    }
}

// Finds the entries that the row reading passed over: an entry whose address is not in `placed`
// was never handed to the callback. `placed` must be sorted by now, and its pointers must come
// from this same document.
void checkIgnoredEntries(const SourceDocument& source, const EntryNotes& notes, int width, Findings& findings) {
    Places ignored("entry");
    int rowNumber = 0;
    // Counted by position in the row, because an ignored entry was never built into a tile with a
    // column.
    for (const json& row : jsonRead::member(source.value, "rows")) {
        int position = 0;
        for (const json& entry : row) {
            if (!std::binary_search(notes.placed.begin(), notes.placed.end(), &entry))
                ignored.add(rowNumber, position,
                            entryPath(static_cast<std::size_t>(rowNumber), static_cast<std::size_t>(position)));
            ++position;
        }
        ++rowNumber;
    }
    if (!ignored.empty()) {
        source.add(findings, Severity::Error, ignored.firstPath(),
                   plural(ignored.size(), "tile entry comes", "tile entries come") +
                       " after its row has reached the declared width " + std::to_string(width) + " and " +
                       (ignored.size() == 1 ? "is" : "are") + " ignored: " + ignored.describe());
    }
}

// Gives one SheetUse for each distinct path, in the order of first use, with the number of layers
// that draw from it and the place where it is first named.
std::vector<SheetUse> listSheets(const std::vector<std::vector<Tile>>& rows, const RoomShape& room,
                                 const SourceDocument& source) {
    std::vector<SheetUse> sheets;
    // From a sheet's path to its index in `sheets`. It is filled from the first sheet on, even
    // while the short scan is in use, so it is complete when the list grows past eight.
    std::map<std::string, std::size_t, std::less<>> position;
    // Rooms name few sheets: up to this many, comparing with each beats looking the path up.
    constexpr std::size_t kScannedSheets = 8;
    const auto find = [&](const std::string& sheet) -> std::optional<std::size_t> {
        if (sheets.size() <= kScannedSheets) {
            for (std::size_t index = 0; index < sheets.size(); ++index) {
                if (sheets[index].path == sheet) return index;
            }
        } else if (const auto found = position.find(sheet); found != position.end()) {
            return found->second;
        }
        return std::nullopt;
    };
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                const std::string& sheet = tile.sprites[layer];
                std::optional<std::size_t> found = find(sheet);
                if (!found) {
                    // The new index is the size before the push below, so the two must stay
                    // together; otherwise the map would point at the wrong sheet.
                    found = position.emplace(sheet, sheets.size()).first->second;
                    const JsonPath entry = tilePath(source.value, tile.row, tile.column);
                    // True when the tile has an entry of its own and the sheet is not the default
                    // one. For /rows/3/1 the grandparent is /rows, while a filled tile has the
                    // path /rows/3 and fails the test.
                    const bool ownLayer = entry.parent_pointer().parent_pointer() == kRows &&
                                          sheet != jsonRead::member(source.value, "defaultTexture").get<std::string>();
                    // A default sheet is pointed at where the file declares it, even if an entry
                    // spells out the same path.
                    const SourcePlace place =
                        ownLayer ? source.valueAt(entry / "sprites" / layer) : source.valueAt(kDefaultTexture);
                    // Starts with no layers, because the increment below counts the layer that
                    // brought the sheet in as well.
                    sheets.push_back(SheetUse{sheet, 0, room.tileWidth, room.tileHeight, place});
                }
                ++sheets[*found].layers;
            }
        }
    }
    return sheets;
}

// The door tiles of each side as a pixel span along it, each named at its side's first door tile.
void measureDoors(const std::vector<std::vector<Tile>>& rows, const RoomShape& room, const SourceDocument& source,
                  RoomFileReport& report) {
    // The overload with three arguments does the measuring; this function copies its result into
    // the report and adds the places in the source.
    const RoomDoors doors = measureDoors(rows, room.tileWidth, room.tileHeight);
    report.doors = doors.doors;
    report.doorSpans = doors.spans;
    for (const Side side : kSides) {
        // A side without a door has no first tile, so its span is left without a place.
        if (!doors.doors[side]) continue;
        // x is the column and y the row, hence the swapped order in the call to tilePath.
        const GridPosition first = doors.first[static_cast<std::size_t>(sideNumber(side))];
        report.doorSpans[static_cast<std::size_t>(sideNumber(side))].place =
            source.valueAt(tilePath(source.value, first.y, first.x));
    }
}

}  // namespace

// "sizeTile" or "rows" is enough on its own, while "size" counts only together with
// "defaultTexture". Anything but an object is no room file.
bool looksLikeRoomFile(const json& document) {
    return document.is_object() && (document.contains("sizeTile") || document.contains("rows") ||
                                    (document.contains("size") && document.contains("defaultTexture")));
}

// The lock is held for the whole probe, so callers on several threads take turns, and the size is
// handed back by value before the lock is released.
SheetSize SharedSheetProbe::probe(const std::string& path) {
    const std::lock_guard lock(mutex);
    return sheets.probe(path);
}

// For a caller with a plain probe: it is wrapped for the length of this call, and the overload
// that takes a shared one does the work.
RoomFileReport checkRoomFile(const std::string& path, SheetProbe& sheets) {
    SharedSheetProbe alone(sheets);
    return checkRoomFile(path, alone);
}

namespace {

// `plain` comes from the reading of the document and skips the key and fraction checks. Each early
// return hands back what is known so far, and `loaded` is set only after the last row.
RoomFileReport checkRoomDocument(const SourceDocument& source, bool plain, SharedSheetProbe& sheets) {
    RoomFileReport report;
    Findings& findings = report.findings;
    const std::string& path = source.path;
    // Must come before the test of `openProblem`, which is filled in this case too and would
    // otherwise end the check without a finding.
    if (source.tooLong) {
        // The game refuses the room unread: an error of the file itself.
        addError(findings, path, "room file cannot be loaded: it " + *source.openProblem);
        return report;
    }
    // Put in the report's own field and not among the findings, so the caller has to look at both.
    if (source.openProblem) {
        report.openProblem = source.openProblem;
        return report;
    }
    // Text that cannot be parsed has no paths to point at, so the finding takes the place where
    // parsing stopped.
    if (source.syntaxError) {
        addAt(findings, Severity::Error, path, source.syntaxPlace, "", "room file is not JSON: " + *source.syntaxError);
        return report;
    }
    findings.insert(findings.end(), source.notes.begin(), source.notes.end());
    const json& document = source.value;
    RoomShape room;
    std::string defaultTexture;
    std::vector<std::vector<Tile>> rows;
    EntryNotes notes;
    try {
        // A plain room has no unknown key and no fraction to look for.
        if (document.is_object() && !plain) {
            // Both run before the header is read, so their findings are kept even when the loading
            // fails further down.
            checkKeys(source, findings);
            checkFractions(source, findings);
        }
        mapFile::readHeader(document, room.width, room.height, room.tileWidth, room.tileHeight, defaultTexture);
        // Set before the rows are read, so a room whose rows are at fault still reports its size
        // in pixels.
        report.hasPixelSize = true;
        report.pixelWidth = room.width * room.tileWidth;
        report.pixelHeight = room.height * room.tileHeight;
        report.sizePlace = source.valueAt(kSize);
        // Calls back for each tile, whether written or filled in, and collects the returned tiles
        // in `rows`. The header must be read first, since the callback uses the width and the
        // default texture.
        mapFile::readRows(
            document, room.width,
            [&](const json& entry, bool isDefault, int column, int row) {
                mapFile::TileProperties properties;
                Tile tile = mapFile::readTile(entry, isDefault, column, row, room.width, defaultTexture, &properties);
                // A default tile built from the document itself fills the end of a row; one built
                // from an entry fills the gap before that entry. Comparing addresses is what tells
                // them apart.
                if (isDefault && &entry == &document) {
                    ++notes.endFillTiles;
                    if (tile.exit >= 0) ++notes.endFillDoors;
                    if (!tile.rawFlags.empty() && tile.rawFlags[0]) ++notes.endFillRaw;
                }
                if (isDefault && &entry != &document) {
                    // The gap's tiles are built right after the entry's own tile, left to right.
                    if (notes.spreads.empty() || notes.spreads.back().entry != &entry ||
                        notes.spreads.back().row != row) {
                        notes.spreads.push_back(GapSpread{&entry, row, tile.column, tile.column, tile.exit,
                                                          !tile.rawFlags.empty() && tile.rawFlags[0]});
                    }
                    notes.spreads.back().lastColumn = tile.column;
                }
                if (!isDefault) {
                    notes.placed.push_back(&entry);
                    // Layers count from 0, so a tile with two layers has 0 and 1, and a
                    // "loadRawImage" of 2 is noted.
                    if (properties.rawLayer && *properties.rawLayer >= tile.sprites.size()) {
                        notes.rawBeyondLayers.add(row, tile.column,
                                                  pathOfEntry(document, row, &entry) / "properties" / "loadRawImage");
                    }
                    // -1 is the loader's own "no door"; other values outside 0 to 3 are slips.
                    if (properties.exit && (*properties.exit < -1 || *properties.exit > 3)) {
                        notes.exitOutOfRange.add(row, tile.column,
                                                 pathOfEntry(document, row, &entry) / "properties" / "exit");
                    }
                    // This tests the exit the tile ended up with, while the test above looks at
                    // the number as written, so a slip like 7 is reported there and not as a door
                    // off its edge.
                    if (tile.exit >= 0 && !onEdge(tile.exit, tile.column, row, room.width, room.height)) {
                        notes.doorsOffEdge[tile.exit].add(row, tile.column, pathOfEntry(document, row, &entry));
                    }
                }
                return tile;
            },
            rows);
        report.loaded = true;
        // checkIgnoredEntries looks the entries up by binary search, which needs them in order.
        std::sort(notes.placed.begin(), notes.placed.end());
    } catch (const DataFault& fault) {
        // Stopping here keeps the rows read so far from the checks below, which would take the
        // unread ones for missing.
        const auto [at, message] = mapFile::wordFault(fault, document);
        source.add(findings, Severity::Error, at, "room file cannot be loaded: " + message);
        return report;
    }

    // The order of these calls is the order of their findings in the report.
    measureDoors(rows, room, source, report);
    checkRows(rows, room, source, findings);
    checkIgnoredEntries(source, notes, room.width, findings);
    if (!notes.rawBeyondLayers.empty()) {
        source.add(findings, Severity::Error, notes.rawBeyondLayers.firstPath(),
                   "\"loadRawImage\" names a layer the tile does not have, so it is ignored: " +
                       notes.rawBeyondLayers.describe());
    }
    if (!notes.exitOutOfRange.empty()) {
        source.add(findings, Severity::Error, notes.exitOutOfRange.firstPath(),
                   "\"exit\" is not 0 to 3 (up, right, down, left), so the tile is no door: " +
                       notes.exitOutOfRange.describe());
    }
    checkDoorEdges(notes, source, findings);
    checkGapSpreads(notes, defaultTexture, source, findings);
    checkTopProperties(notes, defaultTexture, source, findings);
    // The only check here that asks for the sizes of sheets, and so the one that needs the probe.
    checkHoles(rows, room, sheets, source, findings);
    report.sheets = listSheets(rows, room, source);
    return report;
}

}  // namespace

// `plain` starts as false, so the full checks run unless the reader says they are not needed.
RoomFileReport checkRoomFile(const std::string& path, SharedSheetProbe& sheets) {
    bool plain = false;
    const SourceDocument source = readRoomDocument(path, &plain);
    return checkRoomDocument(source, plain, sheets);
}

// The same check for text already in memory. The text is taken by value and moved on, so a caller
// that moves it in pays for no copy.
RoomFileReport checkRoomText(const std::string& path, std::string text, SheetProbe& sheets) {
    bool plain = false;
    const SourceDocument source = roomDocumentOfText(path, std::move(text), &plain);
    SharedSheetProbe alone(sheets);
    return checkRoomDocument(source, plain, alone);
}
