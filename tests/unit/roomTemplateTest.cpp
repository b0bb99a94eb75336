// Room files read once into templates: a template must give exactly what reading its file by the
// loader's rules gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/jsonRead.h"
#include "support/testSupport.h"
#include "tilemap/mapFile.h"
#include "tilemap/roomTemplate.h"
#include "tilemap/roomWriter.h"

using nlohmann::json;

namespace {

// One tile as "row:column{layer,layer*}>exit#index": a star marks the layer used whole.
std::string describe(const Tile& tile) {
    std::string text = std::to_string(tile.row) + ":" + std::to_string(tile.column) + "{";
    for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
        if (layer > 0) text += ",";
        text += tile.sprites[layer] + (tile.rawFlags[layer] ? "*" : "");
    }
    text += "}";
    if (tile.exit >= 0) text += ">" + std::to_string(tile.exit);
    return text + "#" + std::to_string(tile.index);
}

struct Reading {
    std::vector<std::string> built;  // every tile built, in build order, failing row included
    std::vector<std::string> kept;   // the tiles of the kept rows, row by row
    std::size_t rows = 0;
    std::string error;
    int header[4] = {0, 0, 0, 0};  // width, height, tile width, tile height as read
    std::string defaultTexture;
};

// The file read directly, as the loader reads it: header, then the rows, each tile by readTile.
Reading readDirectly(const json& document) {
    Reading reading;
    int values[4] = {INT_MIN, INT_MIN, INT_MIN, INT_MIN};
    std::vector<std::vector<Tile>> rows;
    try {
        mapFile::readHeader(document, values[0], values[1], values[2], values[3], reading.defaultTexture);
        mapFile::readRows(
            document, values[0],
            [&](const json& entry, bool isDefault, int column, int row) {
                Tile tile = mapFile::readTile(entry, isDefault, column, row, values[0], reading.defaultTexture);
                reading.built.push_back(describe(tile));
                return tile;
            },
            rows);
    } catch (const std::exception& error) {
        reading.error = error.what();
    }
    for (int field = 0; field < 4; ++field) reading.header[field] = values[field] == INT_MIN ? 0 : values[field];
    reading.rows = rows.size();
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) reading.kept.push_back(describe(tile));
    }
    return reading;
}

Reading readTemplate(const RoomTemplate& room) {
    Reading reading;
    for (const std::uint32_t place : room.buildOrder) reading.built.push_back(describe(room.tileAt(place)));
    for (std::size_t place = 0; place < room.keptTiles(); ++place) reading.kept.push_back(describe(room.tileAt(place)));
    reading.rows = room.keptRows();
    reading.error = room.failure;
    const int values[4] = {room.width, room.height, room.tileWidth, room.tileHeight};
    for (int field = 0; field < 4; ++field) reading.header[field] = field < room.headerFields ? values[field] : 0;
    if (room.headerFields == RoomTemplate::kHeaderFields) reading.defaultTexture = room.defaultTexture;
    return reading;
}

std::string room(const std::string& size, const std::string& rows) {
    return R"({"size": )" + size + R"(, "sizeTile": [16, 8], "defaultTexture": "d", "rows": )" + rows + "}";
}

}  // namespace

TEST(RoomTemplate, KeepsWhatReadingTheFileKeepsAndBuildsInTheSameOrder) {
    std::string manyRows = "[";
    for (int row = 0; row <= mapFile::kMaxMapSide; ++row) manyRows += row == 0 ? "[]" : ", []";
    manyRows += "]";
    const std::string cases[] = {
        room("[4, 2]", R"([[{"tile": 2, "sprites": ["a", "b"], "properties": {"exit": 1, "loadRawImage": 1}}],
                           [{"tile": 0, "sprites": ["a"]}, {"tile": 3, "sprites": ["c", "a"]}]])"),
        // An entry at a column already passed, and one past the width.
        room("[3, 1]",
             R"([[{"tile": 1, "sprites": ["a"]}, {"tile": 0, "sprites": ["b"]}, {"tile": 5, "sprites": ["c"]}]])"),
        room("[2, 1]", R"([[{"tile": 0, "sprites": []}, {"tile": 1, "sprites": ["a", "a", "b"]}]])"),
        // A row that fails after some of its tiles were built, the gap before the bad entry included.
        room("[5, 3]", R"([[], [{"tile": 1, "sprites": ["a"]}, {"tile": 4, "sprites": ["b", 7]}], []])"),
        room("[5, 2]",
             R"([[{"tile": 0, "sprites": ["a"]}], [{"tile": 2, "sprites": ["b"], "properties": {"exit": "up"}}]])"),
        room("[2, 2]", R"([[{"sprites": ["a"]}]])"),
        room("[1, 1]", manyRows),
        // Failures in the header keep the fields read before them.
        R"({"size": [3, 2], "sizeTile": [16], "defaultTexture": "d", "rows": []})",
        R"({"size": [3, 2], "sizeTile": [16, 16], "defaultTexture": 4, "rows": []})",
        R"({"size": [0, 2]})",
        R"({"size": [3, 2], "sizeTile": [16, 16], "defaultTexture": "d", "rows": 3})",
        R"([1, 2])",
    };
    for (const std::string& text : cases) {
        const json document = json::parse(text);
        const Reading direct = readDirectly(document);
        const RoomTemplate made = buildRoomTemplate(document);
        const Reading fromTemplate = readTemplate(made);
        EXPECT_EQ(fromTemplate.built, direct.built) << text;
        EXPECT_EQ(fromTemplate.kept, direct.kept) << text;
        EXPECT_EQ(fromTemplate.rows, direct.rows) << text;
        EXPECT_EQ(fromTemplate.error, direct.error) << text;
        EXPECT_EQ(made.failed, !direct.error.empty()) << text;
        EXPECT_EQ(std::vector<int>(fromTemplate.header, fromTemplate.header + 4),
                  std::vector<int>(direct.header, direct.header + 4))
            << text;
        EXPECT_EQ(fromTemplate.defaultTexture, direct.defaultTexture) << text;
        // Each tile's layers follow the previous tile's, and each kept row closes where the next starts.
        std::uint32_t layer = 0;
        for (const RoomTemplate::TemplateTile& tile : made.tiles) {
            EXPECT_EQ(tile.firstLayer, layer) << text;
            layer += tile.layerCount;
        }
        EXPECT_EQ(layer, made.layers.size()) << text;
        for (std::size_t row = 0; row < made.keptRows(); ++row) {
            for (std::uint32_t place = made.rowStarts[row]; place < made.rowStarts[row + 1]; ++place) {
                EXPECT_EQ(made.tiles[place].row, static_cast<int>(row)) << text;
            }
        }
    }
}

TEST(RoomTemplate, NamesEachSheetOnceAndRoundTripsRowsOfTiles) {
    const RoomTemplate made = buildRoomTemplate(json::parse(
        room("[3, 1]", R"([[{"tile": 0, "sprites": ["a", "b"]}, {"tile": 1, "sprites": ["b", "a", "d"]}]])")));
    EXPECT_EQ(made.sheetPaths, (std::vector<std::string>{"a", "b", "d"}));
    std::vector<std::vector<Tile>> rows(1);
    for (std::size_t place = 0; place < made.keptTiles(); ++place) rows[0].push_back(made.tileAt(place));
    rows[0][1].images.resize(5);  // more images than sprites: the extra layers have no name
    const RoomTemplate again = templateOfRows(rows);
    ASSERT_EQ(again.keptTiles(), 3u);
    EXPECT_EQ(describe(again.tileAt(0)), describe(rows[0][0]));
    EXPECT_EQ(describe(again.tileAt(1)), "0:1{b,a,d,,}#1");
    EXPECT_EQ(again.buildOrder, (std::vector<std::uint32_t>{0, 1, 2}));
}

// Past the few sheets a room usually names, each layer still names its own sheet, and each sheet is
// named once, in order of first use.
TEST(RoomTemplate, NamesEachOfManySheetsOnce) {
    constexpr int kTiles = 12;
    std::string entries;
    std::vector<std::vector<std::string>> named;
    std::vector<std::string> firstUse;
    for (int tile = 0; tile < kTiles; ++tile) {
        named.push_back({"s" + std::to_string(tile), "s" + std::to_string((tile + 3) % kTiles), "s0"});
        entries += std::string(tile > 0 ? ", " : "") + R"({"tile": )" + std::to_string(tile) + R"(, "sprites": [")" +
                   named.back()[0] + R"(", ")" + named.back()[1] + R"(", "s0"]})";
        for (const std::string& name : named.back()) {
            if (std::find(firstUse.begin(), firstUse.end(), name) == firstUse.end()) firstUse.push_back(name);
        }
    }
    std::string text = room("[" + std::to_string(kTiles) + ", 1]", "[[" + entries + "]]");
    const std::optional<RoomTemplate> plain = buildPlainRoomTemplate(text);
    ASSERT_TRUE(plain.has_value());
    for (const RoomTemplate& made : {*plain, buildRoomTemplate(jsonRead::parseText(text))}) {
        EXPECT_EQ(made.sheetPaths, firstUse);
        ASSERT_EQ(made.keptTiles(), static_cast<std::size_t>(kTiles));
        for (int tile = 0; tile < kTiles; ++tile) EXPECT_EQ(made.tileAt(tile).sprites, named[tile]) << tile;
    }
}

// A plain room file is read from its text into the very template that parsing it gives; any other
// text is left to the parse.
TEST(PlainRoomTemplate, GivesWhatParsingGivesOrLeavesTheFileToTheParse) {
    struct Case {
        const char* name;
        std::string text;
        bool plain;
    };
    const std::string tile = R"({"tile": 0, "sprites": ["a"]})";
    std::string seventeen = R"("a")";
    for (int layer = 1; layer <= mapFile::kMaxTileLayers; ++layer) seventeen += R"(, "a")";
    const Case cases[] = {
        {"doors and a raw layer",
         room("[4, 2]", R"([[{"tile": 2, "sprites": ["a", "b"], "properties": {"exit": 1, "loadRawImage": 1}}],
                           [{"tile": 0, "sprites": ["a"]}, {"tile": 3, "sprites": ["c", "a"]}]])"),
         true},
        {"an entry's properties reach the gap before it",
         room("[5, 1]", R"([[{"tile": 3, "sprites": ["a"], "properties": {"loadRawImage": 0, "exit": 2}}]])"), true},
        {"a column passed, one past the width, entries after a full row",
         room("[3, 1]", R"([[{"tile": 1, "sprites": ["a"]}, {"tile": 0, "sprites": ["b"]}, {"tile": 2, "sprites": []},
                            {"tile": 9, "sprites": ["c"]}]])"),
         true},
        {"values the loader ignores",
         room("[2, 1]", R"([[{"tile": 1, "sprites": ["a"], "properties": {"exit": 7, "loadRawImage": 4}}]])"), true},
        {"keys in any order, white space, text after the value",
         "\t{\"rows\" :[ [ ] ,[]],\r\n\"defaultTexture\":\"d\", \"sizeTile\":[16,8],\"size\":[2,2]} trailing", true},
        {"no rows", room("[2, 2]", "[]"), true},
        {"an escape", room("[1, 1]", R"([[{"tile": 0, "sprites": ["a\/b"]}]])"), false},
        {"a byte past ASCII", room("[1, 1]", "[[{\"tile\": 0, \"sprites\": [\"caf\xc3\xa9\"]}]]"), false},
        {"a fraction", room("[1, 1]", R"([[{"tile": 0.0, "sprites": ["a"]}]])"), false},
        {"an exponent", room("[1e0, 1]", "[]"), false},
        {"a sign", room("[1, 1]", R"([[{"tile": 0, "sprites": ["a"], "properties": {"exit": -1}}]])"), false},
        {"a leading zero, which is no JSON", room("[01, 1]", "[]"), false},
        {"a key twice", room("[1, 1]", R"([[{"tile": 0, "tile": 0, "sprites": ["a"]}]])"), false},
        {"another key", room("[1, 1]", R"([[{"tile": 0, "sprites": ["a"], "name": "x"}]])"), false},
        {"the top level's properties",
         R"({"size": [1, 1], "sizeTile": [1, 1], "defaultTexture": "d", "rows": [], "properties": {}})", false},
        {"no sprites", room("[1, 1]", R"([[{"tile": 0}]])"), false},
        {"a byte order mark", "\xef\xbb\xbf" + room("[1, 1]", "[]"), false},
        {"a size past the bound", room("[257, 1]", "[]"), false},
        {"a column past the bound", room("[1, 1]", R"([[{"tile": 256, "sprites": ["a"]}]])"), false},
        {"too many layers", room("[1, 1]", "[[{\"tile\": 0, \"sprites\": [" + seventeen + "]}]]"), false},
        {"broken text", room("[1, 1]", "[[" + tile), false},
        {"no header", R"({"rows": []})", false},
    };
    for (const Case& c : cases) {
        const std::optional<RoomTemplate> plain = buildPlainRoomTemplate(c.text);
        ASSERT_EQ(plain.has_value(), c.plain) << c.name;
        if (!plain) continue;
        std::string text = c.text;
        const RoomTemplate parsed = buildRoomTemplate(jsonRead::parseText(text));
        const Reading expected = readTemplate(parsed);
        const Reading read = readTemplate(*plain);
        EXPECT_EQ(read.built, expected.built) << c.name;
        EXPECT_EQ(read.kept, expected.kept) << c.name;
        EXPECT_EQ(read.rows, expected.rows) << c.name;
        EXPECT_EQ(plain->failed, parsed.failed) << c.name;
        EXPECT_EQ(std::vector<int>(read.header, read.header + 4),
                  std::vector<int>(expected.header, expected.header + 4))
            << c.name;
        EXPECT_EQ(read.defaultTexture, expected.defaultTexture) << c.name;
        EXPECT_EQ(plain->sheetPaths, parsed.sheetPaths) << c.name;
        EXPECT_EQ(plain->buildOrder, parsed.buildOrder) << c.name;
        EXPECT_EQ(plain->rowStarts, parsed.rowStarts) << c.name;
    }
}

// What our tools write is plain, both ways of writing the gaps.
TEST(PlainRoomTemplate, WrittenRoomsArePlain) {
    RoomDraft draft{3, 2, 16, 16, "floor.png", {}};
    draft.rows = {
        {WrittenTile{{"floor.png"}}, WrittenTile{{"wall.png", "torch.png"}, 1, -1}, WrittenTile{{"floor.png"}}},
        {WrittenTile{{"floor.png"}}, WrittenTile{{"floor.png"}}, WrittenTile{{"rug.png"}, -1, 0}}};
    for (const GapTiles gaps : {GapTiles::WriteAll, GapTiles::LeaveOutPlain}) {
        std::string text = roomText(roomDocument(draft, gaps));
        const std::optional<RoomTemplate> plain = buildPlainRoomTemplate(text);
        ASSERT_TRUE(plain.has_value()) << text;
        EXPECT_EQ(readTemplate(*plain).built, readTemplate(buildRoomTemplate(jsonRead::parseText(text))).built);
    }
}

// A room written from sheet indices is the same text as its document's, gaps and escapes included.
TEST(RoomWriter, IndexedDraftWritesTheDocumentsText) {
    const auto indexed = [](const RoomDraft& draft) {
        IndexedRoomDraft room{draft.width, draft.height, draft.tileWidth, draft.tileHeight, {}, 0, {}, {}};
        const auto sheetOf = [&room](const std::string& path) {
            const auto known = std::find(room.sheets.begin(), room.sheets.end(), path);
            if (known != room.sheets.end()) return static_cast<std::uint32_t>(known - room.sheets.begin());
            room.sheets.push_back(path);
            return static_cast<std::uint32_t>(room.sheets.size() - 1);
        };
        room.defaultTexture = sheetOf(draft.defaultTexture);
        for (const std::vector<WrittenTile>& row : draft.rows) {
            for (const WrittenTile& tile : row) {
                room.tiles.push_back({static_cast<std::uint32_t>(room.sprites.size()),
                                      static_cast<std::uint32_t>(tile.sprites.size()), tile.exit, tile.rawLayer});
                for (const std::string& sprite : tile.sprites) room.sprites.push_back(sheetOf(sprite));
            }
        }
        return room;
    };
    const WrittenTile floor{{"floor.png"}};
    struct Case {
        const char* name;
        RoomDraft draft;
    };
    const Case cases[] = {
        {"a plain tile before one with properties is written, a trailing one is not",
         {4, 1, 16, 16, "floor.png", {{floor, floor, WrittenTile{{"floor.png"}, 2, -1}, floor}}}},
        {"door and whole-sheet layer together, several sprites, none",
         {3,
          1,
          8,
          8,
          "floor.png",
          {{WrittenTile{{"a.png", "b.png"}, 3, 1}, WrittenTile{{}}, WrittenTile{{"a.png"}, -1, 0}}}}},
        {"rows of default tiles only", {2, 2, 16, 16, "floor.png", {{floor, floor}, {floor, floor}}}},
        {"paths the dump escapes", {2, 1, 16, 16, "fl\"o\\or\n.png", {{WrittenTile{{"caf\xc3\xa9.png"}}, floor}}}},
        {"no rows", {1, 0, 16, 16, "floor.png", {}}},
    };
    for (const Case& c : cases) {
        for (const GapTiles gaps : {GapTiles::WriteAll, GapTiles::LeaveOutPlain}) {
            EXPECT_EQ(roomText(indexed(c.draft), gaps), roomText(roomDocument(c.draft, gaps))) << c.name;
        }
    }
    // Keys after "rows" (the import's "animations"), as the document's text writes them.
    IndexedRoomDraft animated = indexed(cases[0].draft);
    animated.extra["animations"] = nlohmann::ordered_json::array({{{"layer", "floor"}, {"tiles", {{0, 0}}}}});
    nlohmann::ordered_json document = roomDocument(cases[0].draft, GapTiles::LeaveOutPlain);
    document["animations"] = animated.extra["animations"];
    EXPECT_EQ(roomText(animated, GapTiles::LeaveOutPlain), roomText(document));
    const RoomDraft invalid{1, 1, 16, 16, "floor.png", {{WrittenTile{{"bad\xff.png"}}}}};
    EXPECT_THROW(roomText(indexed(invalid), GapTiles::LeaveOutPlain), nlohmann::ordered_json::type_error);
}

// Every room we ship is plain, so that a generation reads none of them through a parsed document.
TEST(PlainRoomTemplate, EveryShippedRoomIsPlainAndReadsAsItsParse) {
    std::size_t rooms = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator("assets/mapData/maps")) {
        // The configurations lie beside their rooms.
        if (file.path().extension() != ".json" || file.path().filename() == "config.json") continue;
        ++rooms;
        const std::string text = readText(file.path().string());
        const std::optional<RoomTemplate> plain = buildPlainRoomTemplate(text);
        ASSERT_TRUE(plain.has_value()) << file.path();
        const RoomTemplate parsed = buildRoomTemplate(json::parse(text));
        EXPECT_EQ(readTemplate(*plain).built, readTemplate(parsed).built) << file.path();
        EXPECT_EQ(plain->sheetPaths, parsed.sheetPaths) << file.path();
        EXPECT_EQ(plain->buildOrder, parsed.buildOrder) << file.path();
    }
    EXPECT_GT(rooms, 0u);
}
