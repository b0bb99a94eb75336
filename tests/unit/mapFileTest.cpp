// The room file read as data, with no window: the header and the tiles each document gives, or
// the failure it stops at.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/testSupport.h"
#include "tilemap/mapFile.h"

namespace {

// One tile as "column{layer,layer*}>exit": a star marks the layer used whole, ">exit" a door.
std::string describeTile(const Tile& tile) {
    // The column comes from the tile itself, not from its place in the row, so a tile laid out of
    // order shows up: "1{a} 0{b}" is a row that stepped back.
    std::string text = std::to_string(tile.column) + "{";
    for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
        if (layer > 0) text += ",";
        // Each layer index of sprites is also used on rawFlags, so both lists must be equally
        // long; read checks this for every tile it builds.
        text += tile.sprites[layer] + (tile.rawFlags[layer] ? "*" : "");
    }
    text += "}";
    // A negative exit means no door, so an exit that the reader ignored prints the same as one
    // that was never given.
    if (tile.exit >= 0) text += ">" + std::to_string(tile.exit);
    return text;
}

// Filled step by step, so after a fault it still holds whatever was read before it, next to the
// error that ended the reading.
struct Reading {
    std::vector<std::string> rows;  // the tiles of each row, described and joined by spaces
    std::string error;              // empty when the whole file was read
    int width = 0;
    int height = 0;
};

// Reads a document as the loader does: the header, then every row, each tile built by readTile.
Reading read(const std::string& text) {
    Reading reading;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;
    // Declared outside the try block so that the rows completed before an exception are still
    // there to be described.
    std::vector<std::vector<Tile>> rows;
    try {
        // Text that is not valid JSON raises here and ends up in the error like any fault of the
        // content.
        const nlohmann::json document = nlohmann::json::parse(text);
        // The header has to come first: the width it stores is passed to readRows and used again
        // for each tile built below.
        mapFile::readHeader(document, reading.width, reading.height, tileWidth, tileHeight, defaultTexture);
        mapFile::readRows(
            document, reading.width,
            [&](const nlohmann::json& entry, bool isDefault, int column, int row) {
                Tile tile = mapFile::readTile(entry, isDefault, column, row, reading.width, defaultTexture);
                // The index follows from the tile's own column, even past the width: in a room 2
                // wide, a tile at column 4 of row 0 gets index 4, the same as column 0 of row 2.
                EXPECT_EQ(tile.index, row * reading.width + tile.column);
                EXPECT_EQ(tile.rawFlags.size(), tile.sprites.size());
                EXPECT_TRUE(tile.images.empty()) << "reading a file chooses no picture";
                return tile;
            },
            rows);
    } catch (const std::exception& error) {
        reading.error = error.what();
    }
    // Runs after a failure too, which is how the tests see the rows that came before the fault.
    for (const std::vector<Tile>& row : rows) {
        std::string line;
        // A described tile is never empty, so an empty line can only mean the first tile, which
        // takes no space before it.
        for (const Tile& tile : row) line += (line.empty() ? "" : " ") + describeTile(tile);
        reading.rows.push_back(line);
    }
    return reading;
}

// A document of `size` tiles of 16 x 16 pixels with default texture "d" and these rows.
std::string room(const std::string& size, const std::string& rows) {
    // Both arguments are pasted in as raw JSON, so a test can pass a value of the wrong type: rows
    // of "7" gives "rows": 7, a number where a list belongs.
    return R"({"size": )" + size + R"(, "sizeTile": [16, 16], "defaultTexture": "d", "rows": )" + rows + "}";
}

}  // namespace

TEST(MapFileRead, DocumentsGiveTheirTiles) {
    struct Case {
        const char* name;
        std::string document;
        std::vector<std::string> rows;
    };
    // The width decides whether another entry is read, not where that entry may lie. In a room 2
    // wide, an entry at column 1 completes the row and a following one at 5 is skipped, yet a
    // first entry at 4 is read and columns 0 to 3 are filled before it. After an entry that steps
    // back to column 0, filling resumes at column 1. Only the gap before an entry takes its
    // properties: with an entry at 2 in a room 4 wide, columns 0 and 1 get its exit and column 3
    // does not.
    const Case cases[] = {
        {"empty rows are filled with default tiles", room("[3, 2]", "[[], []]"), {"0{d} 1{d} 2{d}", "0{d} 1{d} 2{d}"}},
        {"an entry fills the gap before it with default tiles carrying its properties",
         room("[4, 1]", R"([[{"tile": 2, "sprites": ["a", "b"], "properties": {"exit": 1}}]])"),
         {"0{d}>1 1{d}>1 2{a,b}>1 3{d}"}},
        {"loadRawImage marks that layer of the entry only",
         room("[2, 1]", R"([[{"tile": 1, "sprites": ["a", "b"], "properties": {"loadRawImage": 1}}]])"),
         {"0{d} 1{a,b*}"}},
        {"out-of-range properties are ignored",
         room("[2, 1]", R"([[{"tile": 0, "sprites": ["a"], "properties": {"exit": 4, "loadRawImage": 1}},
                            {"tile": 1, "sprites": ["b"], "properties": {"exit": -1}}]])"),
         {"0{a} 1{b}"}},
        {"numbers convert like the loader's: booleans and fractions",
         room("[2.9, 1]", R"([[{"tile": 1.7, "sprites": ["a"], "properties": {"exit": true}}]])"),
         {"0{d}>1 1{a}>1"}},
        {"entries past the width are ignored",
         room("[2, 1]", R"([[{"tile": 1, "sprites": ["a"]},
                                                                 {"tile": 5, "sprites": ["b"]}]])"),
         {"0{d} 1{a}"}},
        {"a tile beyond the width is kept where it says",
         room("[2, 1]", R"([[{"tile": 4, "sprites": ["a"]}]])"),
         {"0{d} 1{d} 2{d} 3{d} 4{a}"}},
        {"an entry at a column already passed comes after it",
         room("[3, 1]", R"([[{"tile": 1, "sprites": ["a"]}, {"tile": 0, "sprites": ["b"]}]])"),
         {"0{d} 1{a} 0{b} 1{d} 2{d}"}},
        {"rows follow the file, not the declared height", room("[1, 1]", "[[], [], []]"), {"0{d}", "0{d}", "0{d}"}},
        {"no rows, no tiles", room("[2, 2]", "[]"), {}},
        {"keys other than the known ones are ignored",
         R"({"size": [1, 1], "sizeTile": [8, 8], "defaultTexture": "d", "rows": [[]], "theme": "cave"})",
         {"0{d}"}},
    };
    for (const Case& c : cases) {
        const Reading reading = read(c.document);
        // Checked besides the rows because partial results are kept: the case that expects no rows
        // would also match a document whose header failed.
        EXPECT_EQ(reading.error, "") << c.name;
        EXPECT_EQ(reading.rows, c.rows) << c.name;
    }
}

TEST(MapFileRead, FaultyDocumentsStopAtTheirFirstFaultKeepingWhatWasRead) {
    struct Case {
        const char* name;
        std::string document;
        // An empty part is found in every message, so the last case only requires that there is
        // some error, whatever its wording.
        std::string error;              // a part of the message
        // The row holding the fault is not among them: a negative tile in row 1 leaves row 0
        // alone.
        std::vector<std::string> rows;  // the rows completed before the fault
    };
    // The bounds are tried one step outside, such as 257 against 256 and 4097 against 4096. The
    // value 1e300 is a valid JSON number but fails earlier, in the conversion to int, and so gets
    // a different message from the range check.
    const Case cases[] = {
        {"no size", R"({"sizeTile": [16, 16], "defaultTexture": "d", "rows": []})", "null", {}},
        {"a size of 0", room("[0, 1]", "[]"), "\"size\"[0] is 0, not from 1 to 256", {}},
        {"a size beyond the bound", room("[2, 257]", "[]"), "\"size\"[1] is 257, not from 1 to 256", {}},
        {"a size that does not fit an int", room("[1e300, 1]", "[]"), "does not fit in an int", {}},
        {"a tile side beyond the bound",
         R"({"size": [1, 1], "sizeTile": [4097, 16], "defaultTexture": "d", "rows": []})",
         "\"sizeTile\"[0] is 4097, not from 1 to 4096",
         {}},
        {"no default texture", R"({"size": [1, 1], "sizeTile": [16, 16], "rows": []})", "null", {}},
        {"a negative tile",
         room("[2, 2]", R"([[], [{"tile": -1, "sprites": ["a"]}]])"),
         "\"tile\" is -1, not from 0 to 255",
         {"0{d} 1{d}"}},
        {"sprites that are not a list", room("[1, 1]", R"([[{"tile": 0, "sprites": "a"}]])"), "array", {}},
        {"an entry without a tile", room("[1, 1]", R"([[{"sprites": ["a"]}]])"), "null", {}},
        {"an exit that is no number",
         room("[1, 1]", R"([[{"tile": 0, "sprites": ["a"], "properties": {"exit": "up"}}]])"),
         "string",
         {}},
        {"a negative loadRawImage",
         room("[1, 1]", R"([[{"tile": 0, "sprites": ["a"], "properties": {"loadRawImage": -1}}]])"),
         "must be a whole number from 0 to 4294967295",
         {}},
        {"rows that are no list", room("[1, 1]", "7"), "", {}},
    };
    for (const Case& c : cases) {
        const Reading reading = read(c.document);
        EXPECT_NE(reading.error, "") << c.name << ": read as a whole";
        EXPECT_NE(reading.error.find(c.error), std::string::npos) << c.name << ": " << reading.error;
        EXPECT_EQ(reading.rows, c.rows) << c.name;
    }
}

TEST(MapFileRead, MoreRowsThanTheBoundAreRefused) {
    std::string rows = "[";
    // The <= adds one row more than the bound, the smallest list that is refused. The declared
    // height of 1 plays no part in it.
    for (int row = 0; row <= mapFile::kMaxMapSide; ++row) rows += row == 0 ? "[]" : ", []";
    const Reading reading = read(room("[1, 1]", rows + "]"));
    EXPECT_NE(reading.error.find("\"rows\" holds more than 256 rows"), std::string::npos) << reading.error;
    // The rows up to the bound are kept, so the refusal comes when reading reaches the first row
    // too many, not before the first row is read.
    EXPECT_EQ(reading.rows.size(), std::size_t{mapFile::kMaxMapSide});
}

TEST(MapFileRead, TheHeaderKeepsWhatWasReadBeforeAFault) {
    // The starting values are ones a valid header could not give for these sizes, so an output
    // left untouched can be told from one that was written.
    int width = -1;
    int height = -1;
    int tileWidth = -1;
    int tileHeight = -1;
    std::string defaultTexture = "before";
    // The default texture is missing as well, but the 0 in "sizeTile" comes first and is the fault
    // raised.
    const auto document = nlohmann::json::parse(R"({"size": [3, 2], "sizeTile": [16, 0]})");
    EXPECT_THROW(mapFile::readHeader(document, width, height, tileWidth, tileHeight, defaultTexture), DataFault);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(tileWidth, 16);
    // Still -1 rather than 0: a value is stored only once it has passed its check.
    EXPECT_EQ(tileHeight, -1);
    EXPECT_EQ(defaultTexture, "before");
}

// --- Bounds of a tile and a row, and the room-file bytes of a generation ---

using nlohmann::json;

namespace {

// The tiles of a document's rows as the loader lays them out, or the error that stopped it.
std::string rowsError(const json& document, std::vector<std::vector<Tile>>& rows) {
    try {
        // The width 5 given here and the one given to readTile below must agree, since tile
        // indexes are worked out from it. The rows go straight into the caller's list, which keeps
        // them if an error follows.
        mapFile::readRows(
            document, 5,
            [](const json& entry, bool isDefault, int column, int row) {
                return mapFile::readTile(entry, isDefault, column, row, 5, "floor.png");
            },
            rows);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Builds an entry with the same sprite repeated: entryWithLayers(1, 3) is tile 1 with three
// "floor.png" layers. The outer braces become a JSON object because each inner pair starts with a
// string.
json entryWithLayers(int column, int layers) {
    return {{"tile", column}, {"sprites", std::vector<std::string>(static_cast<std::size_t>(layers), "floor.png")}};
}

}  // namespace

TEST(MapFileBounds, LayersPerTileAndEntriesPerRow) {
    struct Case {
        const char* name;
        json row;
        const char* error;  // "" for a row that loads
        std::size_t tiles;
    };
    const json repeated16 = json::array({entryWithLayers(0, 1)});
    json repeated256 = json::array();
    // Every entry sits at column 0, so the row never gets past column 1 and the width of 5 cannot
    // end the reading before all of them are counted.
    for (int i = 0; i < mapFile::kMaxRowEntries; ++i) repeated256.push_back(entryWithLayers(0, 1));
    json repeated257 = repeated256;
    repeated257.push_back(entryWithLayers(0, 1));
    // Entries beyond the width are never read, so they do not count.
    json beyondWidth = json::array();
    for (int column = 0; column < 600; ++column) beyondWidth.push_back(entryWithLayers(column, 1));
    // Accepted rows are filled up to the width of 5. An entry at column 1 gives one default tile,
    // itself and three more, 5 in all; 256 entries at column 0 are followed by defaults at columns
    // 1 to 4, hence 256 + 4.
    const Case cases[] = {
        {"16 layers", json::array({entryWithLayers(1, 16)}), "", 5},
        {"17 layers", json::array({entryWithLayers(1, 17)}),
         "the tile at column 1 has 17 layers, more than the 16 a tile may have", 0},
        {"256 entries on one column", repeated256, "", 256 + 4},
        {"257 entries on one column", repeated257, "row 0 holds more than 256 tile entries", 0},
        {"600 entries past the width", beyondWidth, "", 5},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<Tile>> rows;
        // The whole message is compared here, not a part of it. The explicit json::array keeps the
        // row nested as the single element of "rows".
        EXPECT_EQ(rowsError(json{{"rows", json::array({c.row})}}, rows), c.error) << c.name;
        // A fault in the only row can leave the list empty, so it is tested before the first row
        // is indexed.
        EXPECT_EQ(rows.empty() ? 0 : rows[0].size(), c.tiles) << c.name;
    }
}

// --- The loader's faults as data ---

namespace {

// Holds copies of the fault's fields, the text included, because the exception is gone once its
// handler ends.
struct FaultSeen {
    DataFaultKind kind = DataFaultKind::NotObject;
    std::string keyPath;
    int row = -1;
    long long limit = 0;
    std::string description;
};

// Gives nothing when the document loads without a fault. Only DataFault is caught, so a document
// in the table must be valid JSON: a parse error would pass through and fail the test.
std::optional<FaultSeen> faultOf(const std::string& text) {
    try {
        (void)mapFile::readRoomTiles(nlohmann::json::parse(text));
    } catch (const DataFault& fault) {
        return FaultSeen{fault.kind, fault.keyPath.to_string(), fault.row, fault.limit, fault.what()};
    }
    return std::nullopt;
}

}  // namespace

// Each fault names its kind and the value it is about, so that the tools need not read the
// description; the description stays the one the game prints.
TEST(MapFileFaults, NameTheirKindPathRowAndLimit) {
    using Kind = DataFaultKind;
    struct Case {
        std::string document;
        Kind kind;
        const char* keyPath;
        // -1 for a fault in the header or in the document as a whole, which belongs to no row.
        int row;
        long long limit;
        const char* description;  // part of what the game prints
    };
    // Left without its outer braces so that each case can add its own "rows" or "properties"
    // before closing the object.
    const std::string header = R"("size": [3, 2], "sizeTile": [16, 16], "defaultTexture": "floor.png")";
    // A sound entry placed ahead of a faulty one, so that the path has to name the second
    // position, "/rows/0/1".
    const std::string entry = R"({"tile": 0, "sprites": ["a.png"]})";
    // Paths are written as JSON pointers, with the empty one standing for the whole document. When
    // "rows" is an object, the path uses its key, "/rows/top/0/tile", while the row is still the
    // number 0.
    const Case cases[] = {
        {"[1, 2]", Kind::NotObject, "", -1, 0, "type_error"},
        {R"({"sizeTile": [16, 16]})", Kind::Missing, "/size", -1, 0, "null"},
        {R"({"size": "3x2"})", Kind::NotArray, "/size", -1, 0, "type_error"},
        {R"({"size": [3]})", Kind::TooFewValues, "/size", -1, 2, "out_of_range"},
        {R"({"size": [3, "2"]})", Kind::NotNumber, "/size/1", -1, 256, "type must be number"},
        {R"({"size": [3, 2], "sizeTile": [16, 0]})", Kind::OutOfRange, "/sizeTile/1", -1, 4096,
         "\"sizeTile\"[1] is 0, not from 1 to 4096"},
        {R"({"size": [3, 2], "sizeTile": [16, 16], "defaultTexture": 7})", Kind::NotString, "/defaultTexture", -1, 0,
         "type must be string"},
        {"{" + header + R"(, "rows": [[], 4]})", Kind::RowNotArray, "/rows/1", 1, 0, "type_error"},
        {"{" + header + R"(, "rows": 4})", Kind::RowNotArray, "/rows", 0, 0, "type_error"},
        {"{" + header + R"(, "rows": [[)" + entry + R"(, "x"]]})", Kind::NotObject, "/rows/0/1", 0, 0, "type_error"},
        {"{" + header + R"(, "rows": {"top": [{"sprites": []}]}})", Kind::Missing, "/rows/top/0/tile", 0, 0, "null"},
        {"{" + header + R"(, "rows": [[], [{"tile": 300, "sprites": []}]]})", Kind::OutOfRange, "/rows/1/0/tile", 1,
         255, "\"tile\" is 300, not from 0 to 255"},
        {"{" + header + R"(, "rows": [[{"tile": 1, "sprites": ["a.png", 3]}]]})", Kind::NotString,
         "/rows/0/0/sprites/1", 0, 0, "type must be string"},
        {"{" + header + R"(, "rows": [[{"tile": 1, "sprites": [], "properties": {"exit": "up"}}]]})", Kind::NotNumber,
         "/rows/0/0/properties/exit", 0, 0, "type must be number"},
        {"{" + header + R"(, "rows": [[{"tile": 1, "sprites": [], "properties": {"loadRawImage": -1}}]]})",
         Kind::OutOfRange, "/rows/0/0/properties/loadRawImage", 0, UINT_MAX,
         "\"loadRawImage\" -1 must be a whole number"},
        // The tiles that fill the end of a row are built from the top level, "properties" and all.
        {"{" + header + R"(, "properties": {"exit": "up"}, "rows": [[]]})", Kind::NotNumber, "/properties/exit", 0, 0,
         "type must be number"},
    };
    for (const Case& c : cases) {
        const std::optional<FaultSeen> fault = faultOf(c.document);
        // Ends the test at a document that loaded without a fault, since the lines below
        // dereference the result.
        ASSERT_TRUE(fault.has_value()) << c.document;
        EXPECT_EQ(fault->kind, c.kind) << c.document;
        EXPECT_EQ(fault->keyPath, c.keyPath) << c.document;
        EXPECT_EQ(fault->row, c.row) << c.document;
        // A 0 in the table leaves the limit unchecked. Where it is given, it is the upper bound,
        // such as 255 for "tile", or the number of values needed, 2 for "size".
        if (c.limit != 0) {
            EXPECT_EQ(fault->limit, c.limit) << c.document;
        }
        EXPECT_NE(fault->description.find(c.description), std::string::npos)
            << c.document << ": " << fault->description;
    }
}
