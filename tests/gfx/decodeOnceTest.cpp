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

// The distinct room files of the loaded rooms, and the number of rooms.
std::set<std::string> roomFiles(const MapManager& manager, std::size_t& rooms) {
    std::set<std::string> files;
    rooms = 0;
    for (const Map& room : manager.maps) {
        if (room.mapPath.empty()) continue;
        files.insert(room.mapPath);
        ++rooms;
    }
    return files;
}

// Every sheet path that a layer of the loaded rooms names, and the number of layers.
std::set<std::string> namedSheets(const MapManager& manager, std::size_t& layers) {
    std::set<std::string> sheets;
    layers = 0;
    for (const Map& room : manager.maps) {
        for (const std::vector<Tile>& row : room.tiles()) {
            for (const Tile& tile : row) {
                sheets.insert(tile.sprites.begin(), tile.sprites.end());
                layers += tile.sprites.size();
            }
        }
    }
    return sheets;
}

// What one generation leaves behind for comparison: the console, the cache keys in order, and the
// key of every layer of every room in drawing order (which shows the cell each layer drew).
struct GenerationRecord {
    std::string console;
    std::vector<std::string> keys;
    std::vector<std::string> layerKeys;
    std::size_t decodes = 0;
    std::size_t parses = 0;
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
    record.decodes = manager.loadStores.sheets.decodeCount();
    record.parses = manager.loadStores.documents.parseCount();
    EXPECT_EQ(manager.loadStores.sheets.heldImages(), 0u) << "decoded sheets outlived their generation";
    EXPECT_EQ(manager.loadStores.documents.heldDocuments(), 0u) << "parsed room files outlived their generation";
    CaptureStdout quiet;
    manager.unloadDungeon();
    return record;
}

}  // namespace

TEST(DecodeOnce, SheetDecodesPerGenerationEqualTheDistinctSheetFiles) {
    CaptureStdout out;
    MapManager manager;
    manager.generateDungeon(kShippedConfig);
    std::size_t layers = 0;
    const std::set<std::string> sheets = namedSheets(manager, layers);
    ASSERT_GT(layers, 10 * sheets.size()) << "the shipped rooms name each sheet many times";
    EXPECT_EQ(manager.loadStores.sheets.decodeCount(), sheets.size());
    EXPECT_EQ(manager.loadStores.sheets.heldImages(), 0u);

    // The next generation decodes its sheets afresh, once each again.
    const std::size_t before = manager.loadStores.sheets.decodeCount();
    manager.generateDungeon(kShippedConfig);
    EXPECT_EQ(manager.loadStores.sheets.decodeCount() - before, namedSheets(manager, layers).size());
}

TEST(ParseOnce, RoomFileParsesPerGenerationEqualTheDistinctRoomFiles) {
    CaptureStdout out;
    MapManager manager;
    std::size_t rooms = 0;
    std::size_t files = 0;
    // Seeds until a dungeon uses some room file for more than one room (the first seeds do).
    for (unsigned seed = 1; seed < 50 && files == rooms; ++seed) {
        const std::size_t before = manager.loadStores.documents.parseCount();
        const std::size_t builds = manager.loadStores.templates.buildCount();
        manager.generateDungeon(kShippedConfig, DungeonSeed{seed});
        files = roomFiles(manager, rooms).size();
        ASSERT_GT(files, 0u);
        EXPECT_EQ(manager.loadStores.documents.parseCount() - before, files) << "seed " << seed;
        EXPECT_EQ(manager.loadStores.documents.heldDocuments(), 0u);
        EXPECT_EQ(manager.loadStores.templates.buildCount() - builds, files) << "seed " << seed;
        EXPECT_EQ(manager.loadStores.templates.heldTemplates(), 0u);
        // Rooms of one file share its template and hold only their own textures.
        std::map<std::string, const RoomTemplate*> templateOf;
        for (const Map& room : manager.maps) {
            if (room.mapPath.empty()) continue;
            ASSERT_NE(room.tileTemplate(), nullptr);
            EXPECT_EQ(templateOf.emplace(room.mapPath, room.tileTemplate().get()).first->second,
                      room.tileTemplate().get())
                << room.mapPath;
            EXPECT_EQ(room.layerPictures().size(), room.tileTemplate()->layers.size());
        }
    }
    EXPECT_LT(files, rooms) << "no dungeon repeated a room file";
}

// A file that does not parse is read again by every load and fails each time with the same line; a
// file that parses but does not load is parsed once and fails each time with the same line; a good
// file loaded twice is parsed once and gives the same tiles.
TEST(ParseOnce, KeptDocumentsLoadAndFailAsTheirFilesDo) {
    TempDir dir;
    const std::string sheet = dir.sheet("floor.png", 32, 16);
    const std::string good = dir.write("good.json", R"({"size": [2, 1], "sizeTile": [16, 16], "defaultTexture": ")" +
                                                        sheet + R"(", "rows": [[{"tile": 1, "sprites": [")" + sheet +
                                                        R"("], "properties": {"exit": 1}}]]})");
    const std::string broken = dir.write("broken.json", R"({"size": [2, 1], "rows": [)");
    const std::string badSize = dir.write("badSize.json", R"({"size": [2], "sizeTile": [16, 16]})");
    struct Case {
        std::string path;
        std::size_t parses;  // over two loads
        bool loads;
    };
    const Case cases[] = {{good, 1, true}, {broken, 2, false}, {badSize, 1, false}};
    for (const Case& c : cases) {
        LayerPictures cache;
        Map map(cache);
        LoadContext context;
        DocumentStore& documents = context.documents;
        std::string first;
        std::string second;
        {
            CaptureStdout out;
            map.loadMap(c.path, context);
            first = out.text();
        }
        const std::vector<std::vector<Tile>> firstTiles = map.tiles();
        {
            CaptureStdout out;
            map.loadMap(c.path, context);
            second = out.text();
        }
        EXPECT_EQ(documents.parseCount(), c.parses) << c.path;
        EXPECT_EQ(second, first) << c.path;
        EXPECT_EQ(first.find("Succes to load") != std::string::npos, c.loads) << first;
        ASSERT_EQ(map.tiles().size(), firstTiles.size()) << c.path;
        for (std::size_t row = 0; row < firstTiles.size(); ++row) {
            ASSERT_EQ(map.tiles()[row].size(), firstTiles[row].size());
            for (std::size_t column = 0; column < firstTiles[row].size(); ++column) {
                EXPECT_EQ(map.tiles()[row][column].sprites, firstTiles[row][column].sprites);
                EXPECT_EQ(map.tiles()[row][column].exit, firstTiles[row][column].exit);
                EXPECT_EQ(map.tiles()[row][column].column, firstTiles[row][column].column);
            }
        }
        documents.release();
        EXPECT_EQ(documents.heldDocuments(), 0u);
        cache.release();
    }
}

TEST(DecodeOnce, AnUnreadableSheetIsTriedOnceAndTheMissingImageDecodedOnce) {
    TempDir dir;
    const std::string good = dir.sheet("good.png", 64, 32);
    const std::string absent = dir.path("absent.png");
    const std::string notAnImage = dir.write("text.png", "not an image");
    const std::string layers = "[\"" + good + "\", \"" + absent + "\", \"" + notAnImage + "\"]";
    const std::string room = dir.write("room.json", R"({"size": [6, 2], "sizeTile": [16, 16], "defaultTexture": ")" +
                                                        absent + R"(", "rows": [[{"tile": 1, "sprites": )" + layers +
                                                        R"(}, {"tile": 4, "sprites": )" + layers + R"(}], []]})");
    LayerPictures cache;
    Map map(cache);
    const std::string missing = dir.sheet("missing.png", 16, 16);
    map.missingTexturePath = missing;
    LoadContext context;
    SheetStore& sheets = context.sheets;
    CaptureStdout out;
    map.loadMap(room, context);
    map.loadMap(room, context);
    // good, absent, text and the missing image: each read once over 2 loads of 14 tiles each.
    EXPECT_EQ(sheets.decodeCount(), 4u);
    EXPECT_EQ(map.tiles()[0][1].images[1].width, 16);  // the missing image stands in
    EXPECT_NE(cache.find(cacheKey(absent, 0, 0, false)), 0u);
    EXPECT_NE(cache.find(cacheKey(notAnImage, 0, 0, false)), 0u);
    sheets.release();
    EXPECT_EQ(sheets.heldImages(), 0u);
    cache.release();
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
        EXPECT_LT(once.decodes, roomByRoom.decodes) << "rooms share sheets";
        EXPECT_LE(once.parses, roomByRoom.parses) << "seed " << seed;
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
    std::size_t filledAhead = 0;
    std::size_t runsCut = 0;
};

// Loads the grid's rooms as planned from `engines`, all together (filling runs of rooms ahead) or one
// by one, each parsing its file and decoding its sheets afresh.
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
    record.filledAhead = manager.roomsFilledAhead();
    record.runsCut = manager.aheadRunsCutShort();
    CaptureStdout quiet;
    manager.unloadDungeon();
    return record;
}

}  // namespace

// Runs of rooms whose templates are ready have their cells drawn and their pictures looked up on
// other threads: what they show, the order the pictures are made in and the console are what
// loading the rooms one by one gives, and no run is cut short. The strip's rooms make many pictures
// of one sheet (a 4,056-cell strip), most of them while the run loads.
TEST(GenerationIdentity, RoomsFilledAheadLoadAsTheyWouldOneByOne) {
    if (MapManager::readAheadThreads() == 0) GTEST_SKIP() << "no threads to fill rooms ahead on";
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
        std::size_t runsCut;
    } cases[] = {
        {"shipped rooms", snakeOfRooms(12, 12), 7, "", 0},
        {"shipped rooms, another seed", snakeOfRooms(12, 12), 2024, "", 0},
        {"one file of many cells", snakeOfRooms(8, 6), 824, stripRoom, 0},
    };
    for (const Case& c : cases) {
        const PlannedRecord oneByOne = loadPlanned(c.grid, shipped, c.seed, false, c.onlyFile);
        const PlannedRecord together = loadPlanned(c.grid, shipped, c.seed, true, c.onlyFile);
        ASSERT_FALSE(oneByOne.generation.layerKeys.empty()) << c.name;
        EXPECT_GT(together.filledAhead, 0u) << c.name;
        EXPECT_EQ(together.runsCut, c.runsCut) << c.name;
        EXPECT_EQ(together.generation.console, oneByOne.generation.console) << c.name;
        EXPECT_EQ(together.generation.keys, oneByOne.generation.keys) << c.name;
        EXPECT_EQ(together.generation.layerKeys, oneByOne.generation.layerKeys) << c.name;
    }
}

namespace {

// What loading a room gave: the cache key of every layer of every kept tile (the cell each layer
// drew), row by row, and the number of rows.
struct LoadRecord {
    std::vector<std::vector<std::string>> rows;
};

// A room file read and its cells drawn directly, tile by tile in the loader's order, with no
// template: the loader's rules spelled out once more, as the reference.
LoadRecord loadDirectly(const std::string& path, SheetStore& sheets, BuildBudget& budget, const std::string& missing,
                        RoomOrigin origin) {
    LoadRecord record;
    budget.startRoom();
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;
    std::vector<std::vector<Tile>> rows;
    try {
        const nlohmann::json document = jsonRead::readFile(path);
        mapFile::readHeader(document, width, height, tileWidth, tileHeight, defaultTexture);
        mapFile::readRows(
            document, width,
            [&](const nlohmann::json& entry, bool isDefault, int column, int row) {
                Tile tile = mapFile::readTile(entry, isDefault, column, row, width, defaultTexture);
                budget.charge(tile);
                // The keys stand in for the sprites: the reference needs nothing else.
                for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                    const Image& image = sheets.sheet(tile.sprites[layer], missing);
                    const LayerPlace place{origin, tile.column, tile.row, static_cast<std::uint32_t>(layer)};
                    const LayerCell cell = chooseLayerCell(image, tile.rawFlags[layer], tileWidth, tileHeight, place);
                    tile.sprites[layer] = cacheKey(tile.sprites[layer], cell.x, cell.y, tile.rawFlags[layer]);
                }
                return tile;
            },
            rows);
    } catch (const std::exception&) {
    }
    for (const std::vector<Tile>& row : rows) {
        record.rows.emplace_back();
        for (const Tile& tile : row) {
            for (const std::string& key : tile.sprites) record.rows.back().push_back(key);
        }
    }
    return record;
}

LoadRecord loadFromTemplate(Map& room, const std::string& path, LoadContext& context, const LayerPictures& cache) {
    room.loadMap(path, context);
    std::map<unsigned, std::string> keyOfTexture;
    for (const auto& entry : cache.entries()) keyOfTexture.emplace(entry.image.id, entry.key);
    LoadRecord record;
    for (const std::vector<Tile>& row : room.tiles()) {
        record.rows.emplace_back();
        for (const Tile& tile : row) {
            for (const LayerImage& texture : tile.images) record.rows.back().push_back(keyOfTexture[texture.id]);
        }
    }
    return record;
}

}  // namespace

// A room built from its file's template draws, for every layer, the cell that reading the file
// directly draws, in the same order: the entry's own tile before the default tiles of the gap in
// front of it, the tiles of a failing row before they are dropped, nothing after a budget runs out.
// Each file is loaded twice in one context, the second time from the kept template.
TEST(TemplateIdentity, RoomsFromTemplatesDrawWhatReadingTheFileDraws) {
    TempDir dir;
    const std::string grid = dir.sheet("grid.png", 64, 48);
    const std::string strip = dir.sheet("strip.png", 80, 16);
    const std::string tall = dir.sheet("tall.png", 16, 64);
    const std::string missing = dir.sheet("missing.png", 16, 16);
    const std::string absent = dir.path("absent.png");
    const auto file = [&](const std::string& name, const std::string& size, const std::string& rows) {
        return dir.write(name, R"({"size": )" + size + R"(, "sizeTile": [16, 16], "defaultTexture": ")" + grid +
                                   R"(", "rows": )" + rows + "}");
    };
    const auto sprites = [](const std::vector<std::string>& paths) {
        std::string list;
        for (const std::string& path : paths) list += (list.empty() ? "\"" : ", \"") + path + "\"";
        return "[" + list + "]";
    };
    struct Case {
        std::string path;
        std::size_t roomLayers;  // the room budget
    };
    const Case cases[] = {
        {file("gaps.json", "[6, 3]",
              "[[{\"tile\": 3, \"sprites\": " + sprites({strip, tall}) + "}], [], [{\"tile\": 1, \"sprites\": " +
                  sprites({tall}) + "}, {\"tile\": 0, \"sprites\": " + sprites({strip, grid, absent}) + "}]]"),
         SIZE_MAX},
        {file("raw.json", "[3, 1]",
              "[[{\"tile\": 2, \"sprites\": " + sprites({strip, grid}) + ", \"properties\": {\"loadRawImage\": 1}}]]"),
         SIZE_MAX},
        {file("failing.json", "[5, 3]",
              "[[], [{\"tile\": 1, \"sprites\": " + sprites({strip}) +
                  "}, {\"tile\": 4, \"sprites\": " + sprites({tall}) + ", \"properties\": {\"exit\": \"up\"}}], []]"),
         SIZE_MAX},
        {file("budget.json", "[4, 3]", "[[{\"tile\": 2, \"sprites\": " + sprites({strip, tall}) + "}], [], []]"), 7},
    };
    for (const Case& c : cases) {
        BuildLimits limits;
        limits.roomLayers = c.roomLayers;
        SheetStore sheets;
        BuildBudget budget(limits);
        // The second load is of a room in another cell of the dungeon.
        const RoomOrigin here{DungeonSeed{31}, 0, 0};
        const RoomOrigin there{DungeonSeed{31}, 1, 0};
        const LoadRecord first = loadDirectly(c.path, sheets, budget, missing, here);
        const LoadRecord second = loadDirectly(c.path, sheets, budget, missing, there);
        ASSERT_FALSE(first.rows.empty()) << c.path;

        LayerPictures cache;
        LoadContext context;
        context.budget = BuildBudget(limits);
        Map room(cache);
        room.missingTexturePath = missing;
        DiscardStdout quiet;
        context.room = here;
        const LoadRecord once = loadFromTemplate(room, c.path, context, cache);
        context.room = there;
        const LoadRecord again = loadFromTemplate(room, c.path, context, cache);
        EXPECT_EQ(once.rows, first.rows) << c.path;
        EXPECT_EQ(again.rows, second.rows) << c.path;
        EXPECT_EQ(context.templates.buildCount(), 1u) << c.path;
        cache.release();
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
    LoadContext context;
    Map room(cache);
    DiscardStdout quiet;
    std::set<std::pair<float, float>> smallSizes;
    int cell = 0;
    for (const std::string& path : {large, large, large, small, small, small, small, small, small, whole, whole}) {
        // Each load is of a room in a cell of its own, so that each draws cells of its own.
        context.room = RoomOrigin{DungeonSeed{5}, cell++, 0};
        room.loadMap(path, context);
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
// loaded alone at its grid cell, on pictures of its own, it shows the cells it shows in its dungeon
// (where rooms filled ahead show what rooms loaded one by one show: see above). One file in two
// cells of a dungeon shows two sets of cells.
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

// An exception at any step of loading a generation's rooms (on a reading thread or on the loading
// one) leaves no thread in what the failed generation owned: the next generation of the same seed
// is the dungeon a fresh manager builds, and the manager then ends cleanly (the sanitizer builds
// run this too). A failure while placing ends the generation with its reason on the console.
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
        if (c.onThreads && MapManager::readAheadThreads() == 0) continue;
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
        if (c.step == Step::Placing) {
            EXPECT_NE(console.find("std::bad_alloc"), std::string::npos) << console;
        }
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
