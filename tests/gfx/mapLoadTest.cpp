#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "check/scaffold.h"
#include "core/colorTerm.h"
#include "render/map.h"
#include "support/testSupport.h"

namespace {

class MapLoad : public ::testing::Test {
protected:
    void SetUp() override {
        floorSheet = dir.sheet("floor.png", 16, 16);
        wallSheet = dir.sheet("wall.png", 16, 16);
    }
    void TearDown() override { cache.release(); }

    // A map file with the given "size" and "rows" (JSON text), 16-pixel tiles on the floor sheet.
    std::string mapFile(const std::string& size, const std::string& rows) {
        return dir.write("map" + std::to_string(++files) + ".json",
                         R"({"size": )" + size + R"(, "sizeTile": [16, 16], "defaultTexture": ")" + floorSheet +
                             R"(", "rows": )" + rows + "}");
    }
    std::string entry(int column, const std::string& extra = "") {
        return R"({"tile": )" + std::to_string(column) + R"(, "sprites": [")" + wallSheet + R"("])" + extra + "}";
    }
    static std::vector<int> columns(const std::vector<Tile>& row) {
        std::vector<int> result;
        for (const Tile& tile : row) result.push_back(tile.column);
        return result;
    }

    TempDir dir;
    LayerPictures cache;
    std::string floorSheet;
    std::string wallSheet;
    int files = 0;
};

}  // namespace

TEST_F(MapLoad, FillsSparseRowsWithDefaultTiles) {
    struct Case {
        std::string rows;
        std::vector<std::vector<int>> expectedColumns;
    };
    const std::vector<Case> cases{
        {"[[" + entry(2) + "]]", {{0, 1, 2, 3, 4}}},
        {"[[]]", {{0, 1, 2, 3, 4}}},
        // A full row ignores the entries that follow.
        {"[[" + entry(0) + "," + entry(1) + "," + entry(2) + "," + entry(3) + "," + entry(4) + "," + entry(5) + "," +
             entry(9) + "]]",
         {{0, 1, 2, 3, 4}}},
        // An entry at or beyond the width is still placed after its gap; the row then ends.
        {"[[" + entry(7) + "," + entry(1) + "]]", {{0, 1, 2, 3, 4, 5, 6, 7}}},
        // An entry not right of the one before is appended anyway, and filling resumes after it.
        {"[[" + entry(2) + "," + entry(1) + "]]", {{0, 1, 2, 1, 2, 3, 4}}},
        {"[[" + entry(3) + "," + entry(3) + "]]", {{0, 1, 2, 3, 3, 4}}},
    };
    for (const Case& c : cases) {
        Map map(cache);
        map.loadMap(mapFile("[5, 3]", c.rows));
        ASSERT_EQ(map.tiles().size(), c.expectedColumns.size()) << c.rows;
        for (std::size_t r = 0; r < map.tiles().size(); ++r) {
            EXPECT_EQ(columns(map.tiles()[r]), c.expectedColumns[r]) << c.rows;
        }
    }
}

TEST_F(MapLoad, TilesKnowTheirPlaceAndLayers) {
    Map map(cache);
    map.loadMap(mapFile("[5, 3]", "[[], [" + entry(2) + "]]"));
    ASSERT_EQ(map.tiles().size(), 2u);
    const Tile own = map.tiles()[1][2];
    EXPECT_EQ(own.row, 1);
    EXPECT_EQ(own.index, 7);
    EXPECT_EQ(own.sprites, std::vector<std::string>{wallSheet});
    EXPECT_EQ(own.images.size(), 1u);
    EXPECT_EQ(own.rawFlags, std::vector<bool>{false});
    EXPECT_EQ(map.tiles()[1][0].sprites, std::vector<std::string>{floorSheet});
    EXPECT_EQ(map.width, 5);
    EXPECT_EQ(map.height, 3);
    EXPECT_EQ(map.tileWidth, 16);
    EXPECT_EQ(map.defaultTexture, floorSheet);
}

TEST_F(MapLoad, RowsFollowTheFileNotTheDeclaredHeight) {
    Map tall(cache);
    tall.loadMap(mapFile("[2, 2]", "[[], [], [], []]"));
    EXPECT_EQ(tall.tiles().size(), 4u);
    Map shortMap(cache);
    shortMap.loadMap(mapFile("[2, 3]", "[[]]"));
    EXPECT_EQ(shortMap.tiles().size(), 1u);
    const std::string noRows =
        dir.write("norows.json", R"({"size": [2, 2], "sizeTile": [16, 16], "defaultTexture": "x.png"})");
    CaptureStdout out;
    Map empty(cache);
    empty.loadMap(noRows);
    EXPECT_TRUE(empty.tiles().empty());
    EXPECT_NE(out.text().find("[LOAD MAP] Succes to load : " + noRows), std::string::npos);
}

TEST_F(MapLoad, WritesColouredStartAndSuccessLines) {
    const std::string path = mapFile("[1, 1]", "[[]]");
    CaptureStdout out;
    Map map(cache);
    map.loadMap(path);
    EXPECT_EQ(out.text(), std::string(ColorTerm::Blue) + "[LOAD MAP] loading new map : " + path + ColorTerm::Reset +
                              "\n" + ColorTerm::Green + "[LOAD MAP] Succes to load : " + path + ColorTerm::Reset +
                              "\n");
}

TEST_F(MapLoad, ReadsOneValueAndIgnoresTextAfterIt) {
    const std::string path =
        dir.write("trailing.json", R"({"size": [1, 1], "sizeTile": [16, 16], "defaultTexture": ")" + floorSheet +
                                       R"(", "rows": [[]]} this is not JSON)");
    Map map(cache);
    map.loadMap(path);
    EXPECT_EQ(map.tiles().size(), 1u);
}

TEST_F(MapLoad, ExitPropertyAndItsSpreadToTheGapBeforeTheEntry) {
    Map map(cache);
    map.loadMap(mapFile("[5, 1]", "[[" + entry(2, R"(, "properties": {"exit": 1})") + "]]"));
    std::vector<int> exits;
    const std::vector<std::vector<Tile>> mapRows = map.tiles();
    for (const Tile& tile : mapRows.at(0)) exits.push_back(tile.exit);
    EXPECT_EQ(exits, (std::vector<int>{1, 1, 1, -1, -1}));

    Map other(cache);
    other.loadMap(mapFile("[3, 1]", "[[" + entry(0, R"(, "properties": {"exit": 5})") + "," +
                                        entry(1, R"(, "properties": {"exit": 2})") + "," +
                                        entry(2, R"(, "properties": {"exit": true})") + "]]"));
    EXPECT_EQ(other.tiles()[0][0].exit, -1);
    EXPECT_EQ(other.tiles()[0][1].exit, 2);
    EXPECT_EQ(other.tiles()[0][2].exit, 1);
}

TEST_F(MapLoad, LoadRawImageMarksOnlyAnExistingLayer) {
    const std::string twoLayers = R"({"tile": 2, "sprites": [")" + floorSheet + R"(", ")" + wallSheet +
                                  R"("], "properties": {"loadRawImage": 1}})";
    Map map(cache);
    map.loadMap(
        mapFile("[3, 2]", "[[" + twoLayers + "], [" + entry(2, R"(, "properties": {"loadRawImage": 1})") + "]]"));
    EXPECT_EQ(map.tiles()[0][2].rawFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(map.tiles()[0][0].rawFlags, (std::vector<bool>{false}));  // its one layer has no index 1
    EXPECT_EQ(map.tiles()[1][2].rawFlags, (std::vector<bool>{false}));
    EXPECT_EQ(map.tiles()[1][1].rawFlags, (std::vector<bool>{false}));

    Map gap(cache);
    gap.loadMap(mapFile("[3, 1]", "[[" + entry(2, R"(, "properties": {"loadRawImage": 0})") + "]]"));
    EXPECT_EQ(gap.tiles()[0][0].rawFlags, (std::vector<bool>{true}));  // default tiles take the next entry's
}

TEST_F(MapLoad, SecondLoadReplacesRowsAndKeepsTheCache) {
    Map map(cache);
    map.loadMap(mapFile("[2, 1]", "[[" + entry(0) + "]]"));
    const std::size_t afterFirst = cache.size();
    map.loadMap(mapFile("[3, 2]", "[[], []]"));
    EXPECT_EQ(map.tiles().size(), 2u);
    EXPECT_EQ(map.tiles()[0].size(), 3u);
    EXPECT_EQ(cache.size(), afterFirst);  // floor and wall cells are known already
    EXPECT_EQ(map.tiles()[0][0].sprites, std::vector<std::string>{floorSheet});
}

TEST_F(MapLoad, OneMissingEntryFirstPerCache) {
    Map first(cache);
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.entries().front().key, "MISSING");
    Map second(cache);
    EXPECT_EQ(cache.size(), 1u);
    first.loadMap(mapFile("[1, 1]", "[[]]"));
    cache.release();
    EXPECT_TRUE(cache.empty());
    Map third(cache);
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.entries().front().key, "MISSING");
}

TEST_F(MapLoad, OwnTileIsComposedBeforeTheGapInFrontOfIt) {
    Map map(cache);
    map.loadMap(mapFile("[3, 1]", "[[" + entry(2) + "]]"));
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.entries()[1].key, cacheKey(wallSheet, 0, 0, false));
    EXPECT_EQ(cache.entries()[2].key, cacheKey(floorSheet, 0, 0, false));
}

TEST_F(MapLoad, FailuresWriteTheFailureLineAndKeepWhatWasRead) {
    struct Case {
        std::string text;
        std::string messagePart;
        std::size_t rowsKept;
    };
    const std::string head = R"("sizeTile": [16, 16], "defaultTexture": ")" + floorSheet + R"(")";
    const std::string good = R"({"size": [2, 1], )" + head;
    const std::vector<Case> cases{
        {"", "parse_error", 0},
        {"not json", "parse_error", 0},
        {"[1, 2]", "type_error", 0},
        {R"({"sizeTile": [16, 16], "defaultTexture": "x"})", "null", 0},
        {R"({"size": [2, 1], "defaultTexture": "x"})", "null", 0},
        {R"({"size": [2, 1], "sizeTile": [16, 16]})", "type must be string, but is null", 0},
        {R"({"size": "big", )" + head + "}", "type_error", 0},
        {R"({"size": [2], )" + head + "}", "out_of_range", 0},
        {R"({"size": [2, 1], "sizeTile": [0, 16], "defaultTexture": "x"})", "\"sizeTile\"[0] is 0", 0},
        {R"({"size": [2, 1], "sizeTile": [16, -4], "defaultTexture": "x"})", "\"sizeTile\"[1] is -4", 0},
        {R"({"size": [0, 1], )" + head + "}", "\"size\"[0] is 0", 0},
        {R"({"size": [1e300, 2], )" + head + "}", "does not fit in an int", 0},
        {R"({"size": [100000, 2], )" + head + "}", "not from 1 to 256", 0},
        {R"({"size": [2, 1], "sizeTile": [16, 16], "defaultTexture": 7})", "type must be string", 0},
        {good + R"(, "rows": [[], [3]]})", "type_error", 1},
        {good + R"(, "rows": [[], [{"sprites": []}]]})", "type must be number, but is null", 1},
        {good + R"(, "rows": [[], [{"tile": 0}]]})", "type must be array, but is null", 1},
        {good + R"(, "rows": [[{"tile": 0, "sprites": "a.png"}]]})", "type must be array", 0},
        {good + R"(, "rows": [[{"tile": 0, "sprites": [1]}]]})", "type must be string", 0},
        {good + R"(, "rows": [[{"tile": 0, "sprites": [], "properties": {"exit": "up"}}]]})", "type must be number", 0},
        {good + R"(, "rows": [[{"tile": 0, "sprites": [], "properties": {"exit": 1e30}}]]})", "does not fit", 0},
        {good + R"(, "rows": [[{"tile": 0, "sprites": [], "properties": {"loadRawImage": "0"}}]]})",
         "type must be number", 0},
        {good + R"(, "rows": [[{"tile": 0, "sprites": [], "properties": {"loadRawImage": -1}}]]})",
         "\"loadRawImage\" -1", 0},
        {good + R"(, "rows": [[{"tile": 0, "sprites": [], "properties": {"loadRawImage": -2.5}}]]})",
         "must not be negative", 0},
        {good + R"(, "rows": [[{"tile": 0, "sprites": [], "properties": {"loadRawImage": 1e30}}]]})", "loadRawImage",
         0},
        {good + R"(, "rows": [[], [{"tile": -1, "sprites": []}]]})", "\"tile\" is -1", 1},
        {good + R"(, "rows": [[{"tile": -1e300, "sprites": []}]]})", "does not fit in an int", 0},
        {good + R"(, "rows": [[{"tile": 1000000000, "sprites": []}]]})", "\"tile\" is 1000000000", 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("bad.json", c.text);
        Map map(cache);
        map.width = 9;
        map.tileWidth = 9;
        CaptureStdout out;
        map.loadMap(path);
        const std::string failure = std::string(ColorTerm::Red) + "[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ";
        const std::size_t at = out.text().find(failure);
        ASSERT_NE(at, std::string::npos) << c.text << "\n" << out.text();
        EXPECT_NE(out.text().find(c.messagePart, at), std::string::npos) << c.text << "\n" << out.text();
        EXPECT_EQ(out.text().find("Succes"), std::string::npos) << c.text;
        EXPECT_EQ(map.tiles().size(), c.rowsKept) << c.text;
        EXPECT_EQ(map.mapPath, path);
    }
}

TEST_F(MapLoad, MissingFileKeepsTheEarlierSizes) {
    Map map(cache);
    map.loadMap(mapFile("[4, 2]", "[[]]"));
    CaptureStdout out;
    map.loadMap(dir.path("absent.json"));
    EXPECT_NE(out.text().find("[LOAD MAP] loading new map : " + dir.path("absent.json")), std::string::npos);
    EXPECT_NE(out.text().find("[LOAD MAP] IMPOSSIBLE TO LOAD MAP : "), std::string::npos);
    EXPECT_TRUE(map.tiles().empty());
    EXPECT_EQ(map.mapPath, dir.path("absent.json"));
    EXPECT_EQ(map.width, 4);
    EXPECT_EQ(map.height, 2);
    // A folder instead of a file fails the same way.
    map.loadMap(dir.root.string());
    EXPECT_TRUE(map.tiles().empty());
}

TEST_F(MapLoad, FailureAfterTheSizeKeepsWhatWasReadBeforeIt) {
    Map map(cache);
    const std::string path = dir.write("half.json", R"({"size": [3, 4], "sizeTile": [8, "x"], "defaultTexture": "y"})");
    map.loadMap(path);
    EXPECT_EQ(map.width, 3);
    EXPECT_EQ(map.height, 4);
    EXPECT_EQ(map.tileWidth, 8);
    EXPECT_EQ(map.tileHeight, 0);
    EXPECT_EQ(map.defaultTexture, "");
}

TEST_F(MapLoad, MapWithoutPicturesRefusesToLoad) {
    Map slot;
    CaptureStdout out;
    slot.loadMap(mapFile("[1, 1]", "[[]]"));
    EXPECT_NE(out.text().find("IMPOSSIBLE TO LOAD MAP : this map has no layer pictures"), std::string::npos);
    EXPECT_TRUE(slot.tiles().empty());
}

// A room the checker scaffolds loads in the game as written: its size, its door tiles on each side
// it was asked for, and every layer a cell of a shipped sheet.
TEST_F(MapLoad, LoadsARoomTheCheckerScaffolds) {
    const std::string path = dir.path("Scaffolded_URL.json");
    std::ostringstream said;
    ASSERT_EQ(writeNewRoom(NewRoomRequest{path, 1 | 2 | 8, std::nullopt, false, {}}, said, said, "check"), 0)
        << said.str();
    CaptureStdout out;
    Map map(cache);
    map.loadMap(path);
    EXPECT_NE(out.text().find("[LOAD MAP] Succes to load : " + path), std::string::npos) << out.text();
    EXPECT_EQ(map.width, 20);
    EXPECT_EQ(map.height, 15);
    std::map<int, int> doorTiles;  // by side
    for (const std::vector<Tile>& row : map.tiles()) {
        for (const Tile& tile : row) {
            if (tile.exit >= 0) ++doorTiles[tile.exit];
            for (const std::string& sheet : tile.sprites) EXPECT_TRUE(std::filesystem::is_regular_file(sheet)) << sheet;
            for (const LayerImage& image : tile.images) EXPECT_GT(image.width, 0);
        }
    }
    EXPECT_EQ(doorTiles, (std::map<int, int>{{0, 2}, {1, 3}, {3, 3}}));
}
