/*
 * Loads small generated rooms and checks which sheet cells become textures and under which cache
 * keys. The fixture writes sheets and room files to a temporary directory, and the maps loaded
 * from them fill one shared cache, which the tests then query by key or picture id. Because cells
 * are drawn at random, most tests load enough tiles, or load often enough, that a wanted cell is
 * all but sure to turn up. Tests that compare exact cache contents rely on the missing-image entry
 * being the first one.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/random.h"
#include "render/map.h"
#include "support/layerTextures.h"
#include "support/testSupport.h"

namespace {

// Each test gets a fresh directory, cache and file counter, so keys and draws do not depend on
// which tests ran before.
class Composition : public ::testing::Test {
protected:
    void TearDown() override { cache.release(); }

    // The seed of the dungeon the fixture's maps stand in, each in a grid cell of its own.
    static constexpr DungeonSeed kSeed{19};

    // A map of `count` default tiles in one row, all on `sheet`, with tiles of tileW x tileH.
    Map loadDefaults(const std::string& sheet, int count, int tileW = 16, int tileH = 16) {
        Map map(cache);
        // The counter goes up while the file name is built, so the first call writes m1.json. The
        // single empty row in the JSON makes every one of the `count` tiles fall back to the
        // default texture.
        const std::string file =
            dir.write("m" + std::to_string(++files) + ".json",
                      "{\"size\": [" + std::to_string(count) + ", 1], \"sizeTile\": [" + std::to_string(tileW) + ", " +
                          std::to_string(tileH) + "], \"defaultTexture\": \"" + sheet + "\", \"rows\": [[]]}");
        // `files` has already been raised here, so each load has its own grid cell: repeated loads
        // of one sheet draw differently, yet the same way on every run.
        map.loadMap(file, RoomOrigin{kSeed, files, 0});
        return map;
    }
    // The keys of the cache after the missing-texture entry.
    std::set<std::string> layerKeys() const {
        std::set<std::string> keys;
        // Starts at 1 because entry 0 is the missing image. An empty cache gives an empty set.
        for (std::size_t i = 1; i < cache.size(); ++i) keys.insert(cache.entries()[i].key);
        return keys;
    }

    TempDir dir;
    LayerPictures cache;
    int files = 0;
};

}  // namespace

TEST_F(Composition, DrawsWholeCellsOfTheSheet) {
    struct Case {
        int sheetW;
        int sheetH;
        std::set<std::pair<int, int>> cells;
    };
    // Only cells that fit whole count: 40 / 16 gives two columns, at x = 0 and 16. A sheet smaller
    // than a tile still has the one cell (0, 0).
    const Case cases[] = {
        {64, 32, {{0, 0}, {16, 0}, {32, 0}, {48, 0}, {0, 16}, {16, 16}, {32, 16}, {48, 16}}},
        {40, 16, {{0, 0}, {16, 0}}},  // the 8-pixel strip right of the last cell never shows
        {16, 16, {{0, 0}}},
        {10, 12, {{0, 0}}},
    };
    for (const Case& c : cases) {
        // Without this, the keys of the previous case would still be in the set compared below.
        cache.release();
        const std::string sheet = dir.sheet("s" + std::to_string(c.sheetW) + ".png", c.sheetW, c.sheetH);
        // With at most 8 cells, 200 tiles leave practically no chance that one is never drawn, so
        // the sets can be compared for equality.
        loadDefaults(sheet, 200);
        std::set<std::string> expected;
        for (const auto& [x, y] : c.cells) expected.insert(cacheKey(sheet, x, y, false));
        EXPECT_EQ(layerKeys(), expected) << c.sheetW << " x " << c.sheetH;
    }
}

TEST_F(Composition, CellTexturesAreOneTileAndSmallSheetsStayWhole) {
    const std::string big = dir.sheet("big.png", 64, 32);
    const std::string small = dir.sheet("small.png", 10, 12);
    const Map bigMap = loadDefaults(big, 4);
    EXPECT_EQ(bigMap.tiles()[0][0].images[0].width, 16);
    EXPECT_EQ(bigMap.tiles()[0][0].images[0].height, 16);
    const Map smallMap = loadDefaults(small, 1);
    EXPECT_EQ(smallMap.tiles()[0][0].images[0].width, 10);
    EXPECT_EQ(smallMap.tiles()[0][0].images[0].height, 12);
}

TEST_F(Composition, OneTexturePerKeyReusedAcrossMaps) {
    const std::string sheet = dir.sheet("shared.png", 32, 16);
    loadDefaults(sheet, 50);
    const std::size_t entries = cache.size();
    // Both cells must have been drawn by now, or the second load could add one and change the size
    // compared below.
    ASSERT_EQ(entries, 3u);  // MISSING and the two cells
    const Map again = loadDefaults(sheet, 50);
    EXPECT_EQ(cache.size(), entries);
    std::set<unsigned> ids;
    // Ids go into a set, so two entries sharing an id would make it smaller than the cache.
    for (const auto& entry : cache.entries()) ids.insert(entry.image.id);
    EXPECT_EQ(ids.size(), cache.size());
    // A named copy keeps the row alive through the loop, even if tiles() returns a temporary.
    const std::vector<std::vector<Tile>> againRows = again.tiles();
    for (const Tile& tile : againRows.at(0)) {
        const unsigned id = tile.images[0].id;
        EXPECT_TRUE(id == cache.entries()[1].image.id || id == cache.entries()[2].image.id);
    }
}

// Plain joining would turn both (2, 20) and (22, 0) into "p.png220", and both "p.png1" at (0, 0)
// and "p.png" at (10, 0) into "p.png100". A sheet that is itself called MISSING must not take the
// reserved key either.
TEST_F(Composition, KeysKeepPathCellAndRawApart) {
    // Joined without separators, these pairs would share one texture.
    EXPECT_NE(cacheKey("p.png", 2, 20, false), cacheKey("p.png", 22, 0, false));
    EXPECT_NE(cacheKey("p.png", 0, 0, true), cacheKey("p.png", 0, 0, false));
    EXPECT_NE(cacheKey("p.png1", 0, 0, false), cacheKey("p.png", 10, 0, false));
    EXPECT_NE(cacheKey("MISSING", 0, 0, false), "MISSING");

    // Cells (2, 20) and (22, 0) of one sheet with 2 x 2 tiles become two textures of their own colour.
    // Each is drawn with odds of 1 in 132 a try: a fixed seed keeps the test from missing one (about
    // once in 170 runs unseeded).
    const std::string sheet = dir.sheet("tiny.png", 24, 22, 2, 2);
    loadDefaults(sheet, 256, 2, 2);
    loadDefaults(sheet, 256, 2, 2);
    loadDefaults(sheet, 256, 2, 2);
    const std::uint32_t a = cache.find(cacheKey(sheet, 2, 20, false));
    const std::uint32_t b = cache.find(cacheKey(sheet, 22, 0, false));
    // find() gives 0 for a key that is not cached, so the ids must be checked before their
    // pictures are read.
    ASSERT_TRUE(a != 0 && b != 0) << "both cells are drawn in 768 tries with near certainty";
    EXPECT_NE(a, b);
    Image imageA = pictureImage(cache, a);
    Image imageB = pictureImage(cache, b);
    const Color colourA = GetImageColor(imageA, 0, 0);
    const Color colourB = GetImageColor(imageB, 0, 0);
    // cellColour takes cell indices, not pixels: with 2 x 2 tiles, pixel (2, 20) is cell (1, 10)
    // and (22, 0) is cell (11, 0).
    EXPECT_EQ(colourA.r, TempDir::cellColour(1, 10).r);
    EXPECT_EQ(colourA.g, TempDir::cellColour(1, 10).g);
    EXPECT_EQ(colourB.r, TempDir::cellColour(11, 0).r);
    EXPECT_EQ(colourB.g, TempDir::cellColour(11, 0).g);
    UnloadImage(imageA);
    UnloadImage(imageB);
}

TEST_F(Composition, RawLayerGetsTheWholeSheetBesideItsCellZero) {
    const std::string sheet = dir.sheet("rug.png", 48, 32);
    Map map(cache);
    const std::string file =
        dir.write("raw.json", R"({"size": [2, 1], "sizeTile": [16, 16], "defaultTexture": ")" + sheet +
                                  R"(", "rows": [[{"tile": 0, "sprites": [")" + sheet + R"(", ")" + sheet +
                                  R"("], "properties": {"loadRawImage": 1}}]]})");
    // The 48 x 32 sheet has 6 cells, so the first layer needs several loads to hit (0, 0). The
    // loop stops once that key is cached, and 40 tries miss it about once in 1,500 runs.
    for (int i = 0; i < 40 && cache.find(cacheKey(sheet, 0, 0, false)) == 0; ++i) map.loadMap(file);
    const Tile tile = map.tiles()[0][0];
    EXPECT_EQ(tile.images[0].width, 16);  // the first layer is a random cell
    EXPECT_EQ(tile.images[1].width, 48);
    EXPECT_EQ(tile.images[1].height, 32);
    const std::uint32_t cell = cache.find(cacheKey(sheet, 0, 0, false));
    ASSERT_NE(cell, 0u);
    EXPECT_EQ(cache.image(cell).width, 16);
    // The whole sheet also starts at (0, 0), so only the raw flag keeps the two keys apart.
    EXPECT_NE(cell, cache.find(cacheKey(sheet, 0, 0, true)));
}

TEST_F(Composition, UnreadableSheetShowsTheMissingImageUnderItsOwnKey) {
    const std::string notAnImage = dir.write("notes.png", "this is text");
    const std::string missingImage = dir.sheet("missing.png", 16, 16);
    Map map(cache);
    map.missingTexturePath = missingImage;
    // Three tiles, three unreadable paths: a text file, a directory and, for the third tile, which
    // has no entry, the absent default texture.
    const std::string file =
        dir.write("m.json", R"({"size": [3, 1], "sizeTile": [16, 16], "defaultTexture": ")" + dir.path("absent.png") +
                                R"(", "rows": [[{"tile": 0, "sprites": [")" + notAnImage +
                                R"("]}, {"tile": 1, "sprites": [")" + dir.root.string() + R"("]}]]})");
    CaptureStdout out;
    map.loadMap(file);
    EXPECT_EQ(out.text().find("IMPOSSIBLE"), std::string::npos) << out.text();
    EXPECT_NE(cache.find(cacheKey(notAnImage, 0, 0, false)), 0u);
    EXPECT_NE(cache.find(cacheKey(dir.path("absent.png"), 0, 0, false)), 0u);
    EXPECT_NE(cache.find(cacheKey(dir.root.string(), 0, 0, false)), 0u);
    EXPECT_EQ(map.tiles()[0][0].images[0].width, 16);
    // The missing image plus one entry for each of the three paths.
    EXPECT_EQ(cache.size(), 4u);
}

TEST_F(Composition, MissingImageThatCannotBeReadShowsNothing) {
    Map map(cache);
    map.missingTexturePath = dir.path("none.png");
    const std::string file =
        dir.write("m.json", R"({"size": [1, 1], "sizeTile": [16, 16], "defaultTexture": "nothing.png", "rows": [[]]})");
    map.loadMap(file);
    ASSERT_EQ(map.tiles()[0][0].images.size(), 1u);
    // The layer stays in the tile, but as a picture of size zero.
    EXPECT_EQ(map.tiles()[0][0].images[0].width, 0);
    EXPECT_EQ(map.tiles()[0][0].images[0].height, 0);
    EXPECT_NE(cache.find(cacheKey("nothing.png", 0, 0, false)), 0u);
}

TEST_F(Composition, EmptySpritesGiveNoTexturesAndLayersDrawIndependently) {
    const std::string sheet = dir.sheet("four.png", 64, 16);
    Map map(cache);
    const std::string twoLayers = R"({"tile": 0, "sprites": [")" + sheet + R"(", ")" + sheet + R"("]})";
    const std::string file = dir.write("m.json", R"({"size": [1, 1], "sizeTile": [16, 16], "defaultTexture": ")" +
                                                     sheet + R"(", "rows": [[{"tile": 0, "sprites": []}]]})");
    map.loadMap(file);
    // An explicit empty sprite list means no layers; it does not fall back to the default texture.
    EXPECT_TRUE(map.tiles()[0][0].images.empty());
    const std::string layered = dir.write("l.json", R"({"size": [1, 1], "sizeTile": [16, 16], "defaultTexture": ")" +
                                                        sheet + R"(", "rows": [[)" + twoLayers + "]]}");
    // Two independent draws from 4 cells agree one time in four, so 60 loads that all agree would
    // mean the layers share a draw.
    bool differed = false;
    for (int i = 0; i < 60 && !differed; ++i) {
        map.loadMap(layered);
        differed = map.tiles()[0][0].images[0].id != map.tiles()[0][0].images[1].id;
    }
    EXPECT_TRUE(differed);
}
