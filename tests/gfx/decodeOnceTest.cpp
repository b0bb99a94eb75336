#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/jsonRead.h"
#include "core/random.h"
#include "dungeon/doors.h"
#include "render/mapManager.h"
#include "support/testSupport.h"
#include "tilemap/mapFile.h"

namespace {

const std::string kShippedConfig = kMainConfigPath;

// What one generation leaves behind for comparison: the console, the cache keys in order, and the
// key of every layer of every room in drawing order (which shows the cell each layer drew).
struct GenerationRecord {
    std::string console;
    std::vector<std::string> keys;
    std::vector<std::string> layerKeys;
};

// The plain way of generating, with the same steps and random draws: every room loaded on its own,
// parsing its file and decoding its sheets afresh.
void generateRoomByRoom(MapManager& manager, const std::string& config, DungeonSeed seed) {
    manager.unloadDungeon();
    manager.layOutDungeon(jsonRead::readFile(config), seed);
    manager.placeRooms();
    printLayout(manager.matrix, std::cout);
}

GenerationRecord generate(const std::string& config, unsigned seed, bool oncePerGeneration) {
    MapManager manager;
    GenerationRecord record;
    {
        CaptureStdout out;
        if (oncePerGeneration) {
            manager.generateDungeon(config, DungeonSeed{seed});
        } else {
            generateRoomByRoom(manager, config, DungeonSeed{seed});
        }
        record.console = out.text();
    }
    std::map<unsigned, std::string> keyOfTexture;
    for (const auto& entry : manager.pictures.entries()) {
        record.keys.push_back(entry.key);
        keyOfTexture.emplace(entry.image.id, entry.key);
    }
    for (const Map& room : manager.maps) {
        for (const std::vector<Tile>& row : room.tiles()) {
            for (const Tile& tile : row) {
                for (const LayerImage& texture : tile.images) record.layerKeys.push_back(keyOfTexture[texture.id]);
            }
        }
    }
    CaptureStdout quiet;
    manager.unloadDungeon();
    return record;
}

// The shipped dungeon of a seed, furnished as a generation furnishes it.
FurnishedDungeon furnishShipped(DungeonSeed seed, LayerPictures& pictures) {
    RoomSource source;
    const DungeonPlan plan = planDungeon(jsonRead::readFile(kShippedConfig), source, seed);
    WorkCrew crew(2);
    return furnish(roomRequests(plan), pictures, crew);
}

}  // namespace

TEST(DecodeOnce, EachDistinctSheetIsReadOncePerFurnishing) {
    for (const unsigned seed : {1u, 7u}) {
        LayerPictures pictures;
        const FurnishedDungeon dungeon = furnishShipped(DungeonSeed{seed}, pictures);
        std::set<std::string> sheets{kMissingTexturePath};
        std::size_t layers = 0;
        for (const auto& room : dungeon.rooms) {
            ASSERT_NE(room->roomTemplate, nullptr) << room->path;
            sheets.insert(room->roomTemplate->sheetPaths.begin(), room->roomTemplate->sheetPaths.end());
            layers += room->pictureIds.size();
        }
        ASSERT_GT(layers, 10 * sheets.size()) << "the shipped rooms name each sheet many times";
        EXPECT_EQ(dungeon.sheetsRead, sheets.size()) << "seed " << seed;
    }
}

TEST(ParseOnce, EachDistinctRoomFileIsReadOncePerFurnishingAndItsRoomsShareItsTemplate) {
    std::size_t rooms = 0;
    std::size_t files = 0;
    // Seeds until a dungeon uses some room file for more than one room (the first seeds do).
    for (unsigned seed = 1; seed < 50 && files == rooms; ++seed) {
        LayerPictures pictures;
        const FurnishedDungeon dungeon = furnishShipped(DungeonSeed{seed}, pictures);
        std::map<std::string, const RoomTemplate*> templateOf;
        for (const auto& room : dungeon.rooms) {
            ASSERT_NE(room->roomTemplate, nullptr);
            EXPECT_EQ(templateOf.emplace(room->path, room->roomTemplate.get()).first->second, room->roomTemplate.get())
                << room->path;
            EXPECT_EQ(room->pictureIds.size(), room->roomTemplate->layers.size());
        }
        rooms = dungeon.rooms.size();
        files = templateOf.size();
        EXPECT_EQ(dungeon.roomFilesRead, files) << "seed " << seed;
    }
    EXPECT_LT(files, rooms) << "no dungeon repeated a room file";
}

// A file read once serves every room that names it: one that does not parse fails each room with
// the same line, one that parses but does not load likewise, and a good one gives each room the
// same tiles.
TEST(ParseOnce, AFileReadOnceLoadsAndFailsEveryRoomAsItsFileDoes) {
    TempDir dir;
    const std::string sheet = dir.sheet("floor.png", 32, 16);
    const std::string good = dir.write("good.json", R"({"size": [2, 1], "sizeTile": [16, 16], "defaultTexture": ")" +
                                                        sheet + R"(", "rows": [[{"tile": 1, "sprites": [")" + sheet +
                                                        R"("], "properties": {"exit": 1}}]]})");
    const std::string broken = dir.write("broken.json", R"({"size": [2, 1], "rows": [)");
    const std::string badSize = dir.write("badSize.json", R"({"size": [2], "sizeTile": [16, 16]})");
    const struct Case {
        std::string path;
        bool loads;
    } cases[] = {{good, true}, {broken, false}, {badSize, false}};
    for (const Case& c : cases) {
        LayerPictures pictures;
        WorkCrew crew(2);
        const RoomOrigin cell{DungeonSeed{4}, 0, 0};
        const FurnishedDungeon dungeon =
            furnish({RoomRequest{c.path, cell}, RoomRequest{c.path, cell}}, pictures, crew);
        EXPECT_EQ(dungeon.roomFilesRead, 1u) << c.path;
        const FurnishedRoom& first = *dungeon.rooms[0];
        const FurnishedRoom& second = *dungeon.rooms[1];
        EXPECT_EQ(dungeon.roomConsole[1], dungeon.roomConsole[0]) << c.path;
        EXPECT_EQ(first.loaded, c.loads) << c.path;
        EXPECT_EQ(second.roomTemplate, first.roomTemplate) << c.path;
        EXPECT_EQ(second.pictureIds, first.pictureIds) << c.path;
    }
}

TEST(DecodeOnce, AnUnreadableSheetIsTriedOnceAndTheMissingImageStandsIn) {
    TempDir dir;
    const std::string good = dir.sheet("good.png", 64, 32);
    const std::string absent = dir.path("absent.png");
    const std::string notAnImage = dir.write("text.png", "not an image");
    const std::string layers = "[\"" + good + "\", \"" + absent + "\", \"" + notAnImage + "\"]";
    const std::string room = dir.write("room.json", R"({"size": [6, 2], "sizeTile": [16, 16], "defaultTexture": ")" +
                                                        absent + R"(", "rows": [[{"tile": 1, "sprites": )" + layers +
                                                        R"(}, {"tile": 4, "sprites": )" + layers + R"(}], []]})");
    const std::string missing = dir.sheet("missing.png", 16, 16);
    LayerPictures cache;
    WorkCrew crew(2);
    const FurnishedDungeon dungeon = furnish(
        {RoomRequest{room, RoomOrigin{DungeonSeed{1}, 0, 0}}, RoomRequest{room, RoomOrigin{DungeonSeed{1}, 1, 0}}},
        cache, crew, FurnishBudgets{}, missing);
    // good, absent, text and the missing image: each read once for 2 rooms of 14 tiles each.
    EXPECT_EQ(dungeon.sheetsRead, 4u);
    Map map(cache);
    map.show(dungeon.rooms[0]);
    EXPECT_EQ(map.tiles()[0][1].images[1].width, 16);  // the missing image stands in
    EXPECT_NE(cache.find(cacheKey(absent, 0, 0, false)), 0u);
    EXPECT_NE(cache.find(cacheKey(notAnImage, 0, 0, false)), 0u);
}

// Decoding each sheet and parsing each room file once per generation must change nothing but the
// number of decodes and parses: for the same random draws, the same console lines, the same cache
// keys in the same order (one texture per key), and the same cell on every layer as loading every
// room on its own, which parses its file and decodes its sheets afresh.
TEST(GenerationIdentity, DecodingAndParsingOnceGivesWhatThePlainWayGives) {
    for (const unsigned seed : {7u, 2024u, 99991u}) {
        const GenerationRecord roomByRoom = generate(kShippedConfig, seed, false);
        const GenerationRecord once = generate(kShippedConfig, seed, true);
        ASSERT_FALSE(roomByRoom.layerKeys.empty());
        EXPECT_EQ(once.console, roomByRoom.console) << "seed " << seed;
        EXPECT_EQ(once.keys, roomByRoom.keys) << "seed " << seed;
        EXPECT_EQ(std::set<std::string>(once.keys.begin(), once.keys.end()).size(), once.keys.size());
        EXPECT_EQ(once.layerKeys, roomByRoom.layerKeys) << "seed " << seed;
    }
}

namespace {

// A snake of rooms over a width x height grid (all of it), each cell with the doors to the cells
// before and after it: the first room the start, the last the end.
Grid snakeOfRooms(int width, int height) {
    Grid grid(width, height);
    std::vector<GridPosition> path;
    for (int y = 0; y < height; ++y) {
        for (int step = 0; step < width; ++step) path.push_back(GridPosition{y % 2 == 0 ? step : width - 1 - step, y});
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
        MatrixCase& cell = grid.at(path[i]);
        cell.roomType = i == 0 ? RoomKind::Start : i + 1 == path.size() ? RoomKind::End : RoomKind::Middle;
        if (i + 1 == path.size()) break;
        const GridPosition next = path[i + 1];
        const Side side = sideToward(path[i], next).value();
        cell.exits[side] = true;
        grid.at(next).exits[oppositeSide(side)] = true;
    }
    return grid;
}

// What a generation of planned rooms gave.
struct PlannedRecord {
    GenerationRecord generation;
};

// Loads the grid's rooms as planned from `engines`, all together (furnished on the crew) or one by
// one, each reading its file and its sheets afresh.
PlannedRecord loadPlanned(const Grid& grid, const RoomSource& source, unsigned seed, bool together,
                          const std::string& onlyFile = std::string()) {
    MapManager manager;
    manager.roomSource = source;
    manager.matrix = grid;
    manager.maps.assign(static_cast<std::size_t>(grid.cellCount()), Map());
    manager.seed = DungeonSeed{seed};
    manager.engines = DungeonEngines(DungeonSeed{seed});
    manager.planRooms();
    if (!onlyFile.empty()) {
        for (DungeonPlan::Room& room : manager.plannedRooms) room.file = onlyFile;
    }
    PlannedRecord record;
    {
        CaptureStdout out;
        if (together) {
            manager.instantiateRooms();
        } else {
            manager.placeRooms();
        }
        record.generation.console = out.text();
    }
    std::map<unsigned, std::string> keyOfTexture;
    for (const auto& entry : manager.pictures.entries()) {
        record.generation.keys.push_back(entry.key);
        keyOfTexture.emplace(entry.image.id, entry.key);
    }
    for (const Map& room : manager.maps) {
        for (std::uint32_t id : room.layerPictures()) record.generation.layerKeys.push_back(keyOfTexture[id]);
    }
    CaptureStdout quiet;
    manager.unloadDungeon();
    return record;
}

}  // namespace

// Rooms furnished together have their cells drawn on the crew's threads: what they show, the order
// the pictures are made in and the console are what loading the rooms one by one gives. The strip's
// rooms make many pictures of one sheet (a 4,056-cell strip, past the grids whose cells are kept by
// place).
TEST(GenerationIdentity, RoomsFurnishedTogetherLoadAsTheyWouldOneByOne) {
    RoomSource shipped;
    shipped.readTables(jsonRead::readFile(kShippedConfig));
    TempDir dir;
    // 64 tiles of one layer each, every layer drawing one output: 64 draws a room.
    const std::string strip = dir.sheet("strip.png", 4056, 1, 1, 1);
    const std::string stripRoom = dir.write(
        "strip.json", R"({"size": [64, 1], "sizeTile": [1, 1], "defaultTexture": ")" + strip + R"(", "rows": [[]]})");
    const struct Case {
        const char* name;
        Grid grid;
        unsigned seed;
        std::string onlyFile;
    } cases[] = {
        {"shipped rooms", snakeOfRooms(12, 12), 7, ""},
        {"shipped rooms, another seed", snakeOfRooms(12, 12), 2024, ""},
        {"one file of many cells", snakeOfRooms(8, 6), 824, stripRoom},
    };
    for (const Case& c : cases) {
        const PlannedRecord oneByOne = loadPlanned(c.grid, shipped, c.seed, false, c.onlyFile);
        const PlannedRecord together = loadPlanned(c.grid, shipped, c.seed, true, c.onlyFile);
        ASSERT_FALSE(oneByOne.generation.layerKeys.empty()) << c.name;
        EXPECT_EQ(together.generation.console, oneByOne.generation.console) << c.name;
        EXPECT_EQ(together.generation.keys, oneByOne.generation.keys) << c.name;
        EXPECT_EQ(together.generation.layerKeys, oneByOne.generation.layerKeys) << c.name;
    }
}

namespace {

// What the layers of a room's tiles cover, from its tiles and their pictures, relative to its corner.
Rectangle coveredExtent(const Map& room) {
    bool any = false;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    for (const std::vector<Tile>& row : room.tiles()) {
        for (const Tile& tile : row) {
            if (tile.images.empty()) continue;
            int width = 0;
            int height = 0;
            for (const LayerImage& image : tile.images) {
                width = std::max(width, image.width);
                height = std::max(height, image.height);
            }
            const float x = static_cast<float>(tile.column * room.tileWidth);
            const float y = static_cast<float>(tile.row * room.tileHeight);
            left = any ? std::min(left, x) : x;
            top = any ? std::min(top, y) : y;
            right = std::max(any ? right : x + static_cast<float>(width), x + static_cast<float>(width));
            bottom = std::max(any ? bottom : y + static_cast<float>(height), y + static_cast<float>(height));
            any = true;
        }
    }
    return Rectangle{left, top, right - left, bottom - top};
}

void expectCovers(const Map& room, const std::string& what) {
    const Rectangle expected = coveredExtent(room);
    EXPECT_EQ(room.drawnExtent.x, expected.x) << what;
    EXPECT_EQ(room.drawnExtent.y, expected.y) << what;
    EXPECT_EQ(room.drawnExtent.width, expected.width) << what;
    EXPECT_EQ(room.drawnExtent.height, expected.height) << what;
}

}  // namespace

// Rooms of one file share what their tiles cover, except where a sheet's cells come in two sizes:
// a cell's picture is known by its sheet and place, so rooms of another tile size can find it.
TEST(TemplateIdentity, EachRoomCoversWhatItsLayersCover) {
    for (const unsigned seed : {3u, 11u}) {
        MapManager manager;
        DiscardStdout quiet;
        manager.generateDungeon(kShippedConfig, DungeonSeed{seed});
        for (const Map& room : manager.maps) {
            if (!room.mapPath.empty()) expectCovers(room, room.mapPath + ", seed " + std::to_string(seed));
        }
    }
    // Rooms of 32-pixel tiles make the cells at multiples of 32 first; rooms of 16-pixel tiles then
    // find those (32 pixels wide) among their own cells (16 pixels wide).
    TempDir dir;
    const std::string shared = dir.sheet("shared.png", 64, 64);
    const std::string raw = dir.sheet("raw.png", 48, 40);
    const auto file = [&](const std::string& name, int tile, const std::string& extra) {
        std::string row;
        for (int column = 0; column < 4; ++column) {
            row += (column == 0 ? "" : ", ") + std::string(R"({"tile": )") + std::to_string(column) +
                   R"(, "sprites": [")" + shared + R"("]})";
        }
        return dir.write(name, R"({"size": [5, 1], "sizeTile": [)" + std::to_string(tile) + ", " +
                                   std::to_string(tile) + R"(], "defaultTexture": ")" + shared + R"(", "rows": [[)" +
                                   row + extra + "]]}");
    };
    const std::string large = file("large.json", 32, "");
    const std::string small = file("small.json", 16, "");
    const std::string whole =
        file("whole.json", 16, R"(, {"tile": 4, "sprites": [")" + raw + R"("], "properties": {"loadRawImage": 0}})");
    LayerPictures cache;
    Map room(cache);
    DiscardStdout quiet;
    std::set<std::pair<float, float>> smallSizes;
    int cell = 0;
    for (const std::string& path : {large, large, large, small, small, small, small, small, small, whole, whole}) {
        // Each load is of a room in a cell of its own, so that each draws cells of its own.
        room.loadMap(path, RoomOrigin{DungeonSeed{5}, cell++, 0});
        expectCovers(room, path);
        if (path == small) smallSizes.emplace(room.drawnExtent.width, room.drawnExtent.height);
    }
    EXPECT_GT(smallSizes.size(), 1u) << "the rooms of one file should cover different extents here";
    cache.release();
}

namespace {

// The cache key of every layer of the room, in drawing order.
std::vector<std::string> keysOfLayers(const Map& room, const LayerPictures& pictures) {
    std::vector<std::string> keys;
    for (const std::uint32_t id : room.layerPictures()) {
        keys.push_back(id >= 1 && id <= pictures.size() ? pictures.entries()[id - 1].key : std::string());
    }
    return keys;
}

}  // namespace

// A room draws its cells from where it sits, whatever was loaded before it and on whatever thread:
// loaded alone at its grid cell, on pictures of its own, it shows the cells it shows in its dungeon.
// One file in two cells of a dungeon shows two sets of cells.
TEST(GenerationIdentity, ARoomAloneShowsTheCellsItShowsInItsDungeon) {
    // Grids large enough for files shared by several rooms.
    TempDir dir;
    nlohmann::json config = jsonRead::readFile(kShippedConfig);
    config["minSize"] = 9;
    config["maxSize"] = 9;
    const std::string configPath = dir.write("config.json", config.dump());
    for (const unsigned seed : {20240611u, 4242u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MapManager manager;
        {
            DiscardStdout quiet;
            manager.generateDungeon(configPath, DungeonSeed{seed});
        }
        ASSERT_FALSE(manager.plannedRooms.empty());
        std::map<std::string, std::set<std::vector<std::string>>> cellsOfFile;
        std::size_t sharedFiles = 0;
        for (const DungeonPlan::Room& planned : manager.plannedRooms) {
            const Map& within = manager.maps.at(static_cast<std::size_t>(manager.matrix.slotOf(planned.cell)));
            const std::vector<std::string> inDungeon = keysOfLayers(within, manager.pictures);
            LayerPictures own;
            Map alone(own);
            {
                DiscardStdout quiet;
                alone.loadMap(planned.file, RoomOrigin{DungeonSeed{seed}, planned.cell.x, planned.cell.y});
            }
            EXPECT_EQ(keysOfLayers(alone, own), inDungeon) << planned.file;
            std::set<std::vector<std::string>>& seen = cellsOfFile[planned.file];
            sharedFiles += seen.empty() ? 0 : 1;
            EXPECT_TRUE(seen.insert(inDungeon).second) << planned.file << " shows the cells of another of its rooms";
            own.release();
        }
        EXPECT_GT(sharedFiles, 0u) << "the seed should give a file to two rooms";
        DiscardStdout quiet;
        manager.unloadDungeon();
    }
}

// An exception in any phase of furnishing a generation's rooms (on a crew thread or the calling
// one) ends the generation with its reason on the console and leaves no thread in what it owned:
// the next generation of the same seed is the dungeon a fresh manager builds, and the manager then
// ends cleanly (the sanitizer builds run this too).
TEST(GenerationFaults, AFailureAtAnyStepLeavesTheNextGenerationWhole) {
    TempDir dir;
    nlohmann::json config = jsonRead::readFile(kShippedConfig);
    config["minSize"] = 12;
    config["maxSize"] = 12;
    const std::string configPath = dir.write("config.json", config.dump());
    const DungeonSeed seed{6};
    nlohmann::json clean;
    {
        MapManager manager;
        DiscardStdout quiet;
        manager.generateDungeon(configPath, seed);
        clean = manager.describe();
    }
    using Step = MapManager::LoadStep;
    const struct Case {
        Step step;
        const char* name;
        bool onThreads;
    } cases[] = {{Step::Reading, "reading", true},
                 {Step::Building, "building", true},
                 {Step::Decoding, "decoding", true},
                 {Step::Placing, "placing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onThreads && WorkCrew::besideCaller() == 0) continue;
        auto manager = std::make_unique<MapManager>();
        std::atomic<int> reached{0};
        manager->stepProbe = [&reached, step = c.step](Step at) {
            if (at == step && reached++ == 0) throw std::bad_alloc();
        };
        std::string console;
        {
            CaptureStdout out;
            manager->generateDungeon(configPath, seed);
            console = out.text();
        }
        EXPECT_GT(reached.load(), 0) << "the step should be reached";
        EXPECT_NE(console.find("std::bad_alloc"), std::string::npos) << console;
        manager->stepProbe = nullptr;
        {
            DiscardStdout quiet;
            manager->generateDungeon(configPath, seed);
        }
        EXPECT_EQ(manager->describe(), clean);
        DiscardStdout quiet;
        manager.reset();
    }
}

// What a generation builds does not depend on the threads it has: the console, the rooms, every
// layer's cell and the order the pictures are made in are the same with 0, 1 and 8 threads.
TEST(GenerationIdentity, TheDungeonIsTheSameWithAnyNumberOfThreads) {
    TempDir dir;
    nlohmann::json config = jsonRead::readFile(kShippedConfig);
    config["minSize"] = 16;
    config["maxSize"] = 16;
    const std::string configPath = dir.write("config.json", config.dump());
    for (const unsigned seed : {6u, 2020u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::string firstConsole;
        nlohmann::json firstDungeon;
        std::vector<std::string> firstKeys;
        for (const unsigned threads : {0u, 1u, 8u}) {
            MapManager manager(RoomSource::Tables, threads);
            std::string console;
            {
                CaptureStdout out;
                manager.generateDungeon(configPath, DungeonSeed{seed});
                console = out.text();
            }
            std::vector<std::string> keys;
            for (const auto& entry : manager.pictures.entries()) keys.push_back(entry.key);
            if (threads == 0) {
                firstConsole = console;
                firstDungeon = manager.describe();
                firstKeys = keys;
            } else {
                EXPECT_EQ(console, firstConsole) << threads << " threads";
                EXPECT_EQ(manager.describe(), firstDungeon) << threads << " threads";
                EXPECT_EQ(keys, firstKeys) << threads << " threads";
            }
            DiscardStdout quiet;
            manager.unloadDungeon();
        }
    }
}
