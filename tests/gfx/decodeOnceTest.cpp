#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/random.h"
#include "dungeon/mapManager.h"
#include "support/testSupport.h"

namespace {

const std::string kShippedConfig = "assets/mapData/maps/basicDungeon/config.json";

// Every sheet path that a layer of the loaded rooms names, and the number of layers.
std::set<std::string> namedSheets(const MapManager& manager, std::size_t& layers) {
    std::set<std::string> sheets;
    layers = 0;
    for (const Map& room : manager.maps) {
        for (const std::vector<Tile>& row : room.tiles) {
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
};

GenerationRecord generate(const std::string& config, unsigned seed, bool keepDecoded) {
    MapManager manager;
    manager.sheetStore.setKeepDecoded(keepDecoded);
    GenerationRecord record;
    reseedRandomEngines(seed);
    {
        CaptureStdout out;
        manager.generateDungeon(config);
        record.console = out.text();
    }
    std::map<unsigned, std::string> keyOfTexture;
    for (const auto& [key, texture] : manager.textureCache.entries()) {
        record.keys.push_back(key);
        keyOfTexture.emplace(texture->id, key);
    }
    for (const Map& room : manager.maps) {
        for (const std::vector<Tile>& row : room.tiles) {
            for (const Tile& tile : row) {
                for (const Texture& texture : tile.textures) record.layerKeys.push_back(keyOfTexture[texture.id]);
            }
        }
    }
    record.decodes = manager.sheetStore.decodeCount();
    EXPECT_EQ(manager.sheetStore.heldImages(), 0u) << "decoded sheets outlived their generation";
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
    EXPECT_EQ(manager.sheetStore.decodeCount(), sheets.size());
    EXPECT_EQ(manager.sheetStore.heldImages(), 0u);

    // The next generation decodes its sheets afresh, once each again.
    const std::size_t before = manager.sheetStore.decodeCount();
    manager.generateDungeon(kShippedConfig);
    EXPECT_EQ(manager.sheetStore.decodeCount() - before, namedSheets(manager, layers).size());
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
    SheetStore sheets;
    CaptureStdout out;
    map.loadMap(room, sheets);
    map.loadMap(room, sheets);
    // good, absent, text and the missing image: each read once over 2 loads of 14 tiles each.
    EXPECT_EQ(sheets.decodeCount(), 4u);
    EXPECT_EQ(map.tiles[0][1].textures[1].width, 16);  // the missing image stands in
    EXPECT_NE(cache.find(cacheKey(absent, 0, 0, false)), nullptr);
    EXPECT_NE(cache.find(cacheKey(notAnImage, 0, 0, false)), nullptr);
    sheets.release();
    EXPECT_EQ(sheets.heldImages(), 0u);
    cache.releaseAll();
}

// Decoding once must change nothing but the number of decodes: for the same random draws, the same
// console lines, the same cache keys in the same order (one texture per key), and the same cell on
// every layer as decoding the sheet again for every layer.
TEST(GenerationIdentity, DecodingOnceGivesWhatDecodingEveryLayerGives) {
    for (const unsigned seed : {7u, 2024u, 99991u}) {
        const GenerationRecord everyLayer = generate(kShippedConfig, seed, false);
        const GenerationRecord once = generate(kShippedConfig, seed, true);
        ASSERT_FALSE(everyLayer.layerKeys.empty());
        EXPECT_EQ(once.console, everyLayer.console) << "seed " << seed;
        EXPECT_EQ(once.keys, everyLayer.keys) << "seed " << seed;
        EXPECT_EQ(std::set<std::string>(once.keys.begin(), once.keys.end()).size(), once.keys.size());
        EXPECT_EQ(once.layerKeys, everyLayer.layerKeys) << "seed " << seed;
        EXPECT_EQ(everyLayer.decodes, everyLayer.layerKeys.size()) << "one decode per layer the old way";
        EXPECT_LT(once.decodes * 10, everyLayer.decodes);
    }
}
