#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/jsonRead.h"
#include "core/random.h"
#include "render/mapManager.h"
#include "support/testSupport.h"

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
void generateRoomByRoom(MapManager& manager, const std::string& config) {
    manager.unloadDungeon();
    manager.layOutDungeon(jsonRead::readFile(config));
    manager.placeRooms();
    printLayout(manager.matrix, std::cout);
}

GenerationRecord generate(const std::string& config, unsigned seed, bool oncePerGeneration) {
    MapManager manager;
    GenerationRecord record;
    reseedRandomEngines(seed);
    {
        CaptureStdout out;
        if (oncePerGeneration) {
            manager.generateDungeon(config);
        } else {
            generateRoomByRoom(manager, config);
        }
        record.console = out.text();
    }
    std::map<unsigned, std::string> keyOfTexture;
    for (const auto& [key, texture] : manager.textureCache.entries()) {
        record.keys.push_back(key);
        keyOfTexture.emplace(texture->id, key);
    }
    for (const Map& room : manager.maps) {
        for (const std::vector<Tile>& row : room.tiles()) {
            for (const Tile& tile : row) {
                for (const Texture& texture : tile.textures) record.layerKeys.push_back(keyOfTexture[texture.id]);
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
        reseedRandomEngines(seed);
        const std::size_t before = manager.loadStores.documents.parseCount();
        manager.generateDungeon(kShippedConfig);
        files = roomFiles(manager, rooms).size();
        ASSERT_GT(files, 0u);
        EXPECT_EQ(manager.loadStores.documents.parseCount() - before, files) << "seed " << seed;
        EXPECT_EQ(manager.loadStores.documents.heldDocuments(), 0u);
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
        TextureCache cache;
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
        cache.releaseAll();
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
    TextureCache cache;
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
    EXPECT_EQ(map.tiles()[0][1].textures[1].width, 16);  // the missing image stands in
    EXPECT_NE(cache.find(cacheKey(absent, 0, 0, false)), nullptr);
    EXPECT_NE(cache.find(cacheKey(notAnImage, 0, 0, false)), nullptr);
    sheets.release();
    EXPECT_EQ(sheets.heldImages(), 0u);
    cache.releaseAll();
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
