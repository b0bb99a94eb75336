// What one dungeon may build and decode: the room past a budget fails with a line naming it, the
// rooms within it load, and the next generation starts with the whole budget again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "render/map.h"
#include "render/mapManager.h"
#include "support/dungeonFixture.h"
#include "support/testSupport.h"
#include "tilemap/sheetStore.h"

namespace {

const std::string kFailure = "[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ";
const std::string kImageFailure = "[LOAD MAP][initTile()][LOAD IMAGE] IMPOSSIBLE TO LOAD IMAGE, APPLY MISSING IMAGE : ";

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

std::size_t tileCount(const Map& room) {
    std::size_t tiles = 0;
    for (const std::vector<Tile>& row : room.tiles()) tiles += row.size();
    return tiles;
}

// A room file of one row, one tile entry per sheet given, each a single layer.
std::string rowOfSheets(const std::vector<std::string>& sheets) {
    std::string entries;
    for (std::size_t column = 0; column < sheets.size(); ++column) {
        entries += (column == 0 ? "" : ", ") + std::string("{\"tile\": ") + std::to_string(column) +
                   ", \"sprites\": [\"" + sheets[column] + "\"]}";
    }
    return "{\"size\": [" + std::to_string(sheets.size()) + ", 1], \"sizeTile\": [16, 16], \"defaultTexture\": \"" +
           sheets[0] + "\", \"rows\": [[" + entries + "]]}";
}

// A PNG whose header declares width x height and which holds no pixel data.
std::string pngHeaderOnly(unsigned width, unsigned height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (unsigned value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
    }
    bytes += std::string("\x08\x06\0\0\0", 5);
    return bytes;
}

// Every line of a furnishing, as written on the console.
std::string consoleOf(const FurnishedDungeon& dungeon) {
    std::string text;
    for (const ConsoleLine& line : dungeon.console) text += line.text + "\n";
    for (const std::vector<ConsoleLine>& room : dungeon.roomConsole) {
        for (const ConsoleLine& line : room) text += line.text + "\n";
    }
    return text;
}

class Budget : public ::testing::Test {
protected:
    void TearDown() override { cache.release(); }
    // The rooms at these paths furnished as one dungeon onto `into`.
    static FurnishedDungeon furnishAll(const std::vector<std::string>& paths, const FurnishBudgets& budgets,
                                       LayerPictures& into) {
        std::vector<RoomRequest> requests;
        for (std::size_t room = 0; room < paths.size(); ++room)
            requests.push_back(RoomRequest{paths[room], RoomOrigin{DungeonSeed{1}, static_cast<int>(room), 0}});
        WorkCrew crew(2);
        return furnish(requests, into, crew, budgets);
    }
    TempDir dir;
    LayerPictures cache;
};

}  // namespace

// Rooms of 2 x 2 tiles of one layer: a budget of 10 tiles or layers holds two rooms and half of a
// third; every room after that fails at its first tile.
TEST(DungeonBudget, TheRoomPastTheBudgetFailsAndTheRoomsWithinItLoad) {
    struct Case {
        BuildLimits limits;
        const char* line;
    };
    BuildLimits tiles;
    tiles.dungeonTiles = 10;
    BuildLimits layers;
    layers.dungeonLayers = 10;
    const Case cases[] = {{tiles, "the dungeon's budget of 10 tiles is used up"},
                          {layers, "the dungeon's budget of 10 layers is used up"}};
    TempDir dir;
    DungeonFixture fixture(dir, 3, 4);
    for (const Case& c : cases) {
        MapManager manager;
        manager.budgets.build = c.limits;
        for (int generation = 0; generation < 2; ++generation) {
            CaptureStdout out;
            manager.generateDungeon(fixture.configPath);
            std::size_t rooms = 0;
            std::size_t tilesBuilt = 0;
            for (const Map& room : manager.maps) {
                rooms += room.mapPath.empty() ? 0 : 1;
                tilesBuilt += tileCount(room);
            }
            ASSERT_GE(rooms, 2u);
            const std::size_t within = std::min<std::size_t>(rooms, 2);
            EXPECT_EQ(countOf(out.text(), "Succes to load"), within) << c.line;
            EXPECT_EQ(countOf(out.text(), kFailure + c.line), rooms - within) << out.text();
            // The third room keeps the row it completed, as after any failure.
            EXPECT_EQ(tilesBuilt, rooms > 2 ? 10u : 8u) << c.line;
        }
    }
}

TEST_F(Budget, ARoomPastItsLayersFailsAndTheNextRoomCountsAfresh) {
    const std::string sheet = dir.sheet("a.png", 16, 16);
    const std::string file = dir.write("room.json", rowOfSheets({sheet, sheet, sheet, sheet}));
    FurnishBudgets budgets;
    budgets.build.roomLayers = 3;
    const RoomOrigin origin{DungeonSeed{1}, 0, 0};
    for (int room = 0; room < 2; ++room) {
        Map map(cache);
        CaptureStdout out;
        map.loadMap(file, origin, budgets);
        EXPECT_EQ(countOf(out.text(), kFailure + "a room's budget of 3 layers is used up"), 1u) << out.text();
        EXPECT_EQ(countOf(out.text(), kFailure), 1u) << out.text();
        EXPECT_TRUE(map.tiles().empty());
    }
    Map small(cache);
    CaptureStdout out;
    small.loadMap(dir.write("small.json", rowOfSheets({sheet, sheet, sheet})), origin, budgets);
    EXPECT_NE(out.text().find("Succes to load"), std::string::npos) << out.text();
}

// Each distinct sheet cell is a texture of its own; cells already made cost nothing more.
TEST_F(Budget, TexturesPastTheBudgetFailTheRoomAndReusedOnesAreFree) {
    const std::string first = dir.sheet("first.png", 16, 16);
    const std::string second = dir.sheet("second.png", 16, 16);
    FurnishBudgets budgets;
    budgets.build.dungeonTextures = 1;
    const std::string out = consoleOf(furnishAll({dir.write("reused.json", rowOfSheets({first, first, first})),
                                                  dir.write("fresh.json", rowOfSheets({first, second}))},
                                                 budgets, cache));
    EXPECT_EQ(countOf(out, "Succes to load"), 1u) << out;
    EXPECT_EQ(countOf(out, kFailure + "the dungeon's budget of 1 layer textures is used up"), 1u);
    EXPECT_EQ(cache.size(), 2u);  // the missing image and the first sheet's cell
}

// A room that fails part-way has used the tiles built up to the failure and no more: the tiles of
// the dungeon budget just hold the rooms after it.
TEST_F(Budget, ARoomThatFailsPartWayCountsOnlyTheTilesItBuilt) {
    const std::string first = dir.sheet("first.png", 16, 16);
    const std::string second = dir.sheet("second.png", 16, 16);
    const std::string reused = dir.write("reused.json", rowOfSheets({first, first, first}));
    const std::string failing = dir.write("failing.json", rowOfSheets({second, first, first}));
    FurnishBudgets budgets;
    budgets.build.dungeonTextures = 1;
    budgets.build.dungeonTiles = 3 + 1 + 3;
    const std::string out = consoleOf(furnishAll({reused, failing, reused, reused}, budgets, cache));
    EXPECT_EQ(countOf(out, "Succes to load"), 2u) << out;
    EXPECT_EQ(countOf(out, kFailure + "the dungeon's budget of 1 layer textures is used up"), 1u);
    EXPECT_EQ(countOf(out, kFailure + "the dungeon's budget of 7 tiles is used up"), 1u) << out;
}

// Neither a FIFO nor a sheet declaring too many pixels is ever decoded; each is said once, however
// many layers name it, and shows the missing image.
TEST_F(Budget, RefusedSheetsShowTheMissingImageWithOneLineEach) {
    const std::string fifo = dir.path("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.write("huge.png", pngHeaderOnly(5000, 5000));
    const std::string missing = dir.sheet("missing.png", 16, 16);
    Map map(cache);
    map.missingTexturePath = missing;
    CaptureStdout out;
    map.loadMap(dir.write("room.json", rowOfSheets({fifo, huge, fifo, huge})));
    EXPECT_NE(out.text().find("Succes to load"), std::string::npos) << out.text();
    EXPECT_EQ(countOf(out.text(), kImageFailure + fifo + " is a FIFO"), 1u) << out.text();
    EXPECT_EQ(countOf(out.text(),
                      kImageFailure + huge + " declares 25000000 pixels, more than the 16777216 a sheet may hold"),
              1u);
    ASSERT_EQ(map.tiles().size(), 1u);
    const std::vector<std::vector<Tile>> mapRows = map.tiles();
    for (const Tile& tile : mapRows.at(0)) EXPECT_EQ(tile.images[0].width, 16);
}

TEST_F(Budget, SheetsPastTheDecodingBudgetOfAGenerationAreRefused) {
    const std::string a = dir.sheet("a.png", 16, 16);
    const std::string b = dir.sheet("b.png", 16, 16);
    const std::string c = dir.sheet("c.png", 16, 16);
    FurnishBudgets budgets;
    budgets.decodedPixels = 2 * 256 + 255;
    const std::string out = consoleOf(furnishAll({dir.write("room.json", rowOfSheets({a, b, c, a}))}, budgets, cache));
    EXPECT_EQ(countOf(out, kImageFailure + c +
                               " is not decoded: its 256 pixels would pass the dungeon's budget of decoded "
                               "sheet pixels"),
              1u)
        << out;
    // The budget is one generation's: the next one decodes the sheet.
    LayerPictures again;
    const std::string next = consoleOf(furnishAll({dir.write("again.json", rowOfSheets({c}))}, budgets, again));
    EXPECT_EQ(next.find("IMPOSSIBLE"), std::string::npos) << next;
}

// Sheets read and decoded on the crew's threads give each request exactly what reading it there
// gives: the same pixels, the same refusal line, and the same budget left for the sheets after it,
// which are refused in request order whatever was decoded first.
TEST_F(Budget, SheetsDecodedOnThreadsGiveWhatReadingThemAtTheirRequestGives) {
    const std::string fifo = dir.path("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> sheets = {
        dir.sheet("a.png", 16, 16),
        dir.path("absent.png"),
        dir.write("text.png", "not an image"),
        fifo,
        dir.write("huge.png", pngHeaderOnly(5000, 5000)),
        dir.sheet("b.png", 32, 16),
        dir.sheet("c.png", 16, 16),  // past the budget left after a and b
        dir.sheet("d.png", 8, 8),    // still within it
    };
    const std::string fallback = dir.sheet("missing.png", 4, 4);
    std::vector<RoomRequest> requests;
    for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet) {
        requests.push_back(
            RoomRequest{dir.write("room" + std::to_string(sheet) + ".json", rowOfSheets({sheets[sheet]})),
                        RoomOrigin{DungeonSeed{2}, static_cast<int>(sheet), 0}});
    }
    FurnishBudgets budgets;
    budgets.decodedPixels = 256 + 512 + 64;
    struct Served {
        std::vector<ConsoleLine> console;
        int width;
        bool operator==(const Served&) const = default;
    };
    const auto serve = [&](unsigned threads) {
        WorkCrew crew(threads);
        LayerPictures pictures;
        const FurnishedDungeon dungeon = furnish(requests, pictures, crew, budgets, fallback);
        std::vector<Served> served;
        for (std::size_t room = 0; room < dungeon.rooms.size(); ++room) {
            const LayerImage& shown = pictures.image(dungeon.rooms[room]->pictureIds.at(0));
            served.push_back({dungeon.roomConsole[room], pictures.sheets()[shown.sheet].source->width});
        }
        return served;
    };
    const std::vector<Served> plain = serve(0);
    EXPECT_EQ(serve(3), plain);
    // The budget refused c and kept d.
    EXPECT_EQ(plain[6].width, 4);
    ASSERT_EQ(plain[6].console.size(), 3u);
    EXPECT_NE(plain[6].console[1].text.find("is not decoded"), std::string::npos);
    EXPECT_EQ(plain[7].width, 8);
}
