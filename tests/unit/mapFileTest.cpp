#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/testSupport.h"
#include "tilemap/documentStore.h"
#include "tilemap/mapFile.h"

using nlohmann::json;

namespace {

// The tiles of a document's rows as the loader lays them out, or the error that stopped it.
std::string readError(const json& document, std::vector<std::vector<Tile>>& rows) {
    try {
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

json entryOfLayers(int column, int layers) {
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
    const json repeated16 = json::array({entryOfLayers(0, 1)});
    json repeated256 = json::array();
    for (int i = 0; i < mapFile::kMaxRowEntries; ++i) repeated256.push_back(entryOfLayers(0, 1));
    json repeated257 = repeated256;
    repeated257.push_back(entryOfLayers(0, 1));
    // Entries beyond the width are never read, so they do not count.
    json beyondWidth = json::array();
    for (int column = 0; column < 600; ++column) beyondWidth.push_back(entryOfLayers(column, 1));
    const Case cases[] = {
        {"16 layers", json::array({entryOfLayers(1, 16)}), "", 5},
        {"17 layers", json::array({entryOfLayers(1, 17)}),
         "the tile at column 1 has 17 layers, more than the 16 a tile may have", 0},
        {"256 entries on one column", repeated256, "", 256 + 4},
        {"257 entries on one column", repeated257, "row 0 holds more than 256 tile entries", 0},
        {"600 entries past the width", beyondWidth, "", 5},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<Tile>> rows;
        EXPECT_EQ(readError(json{{"rows", json::array({c.row})}}, rows), c.error) << c.name;
        EXPECT_EQ(rows.empty() ? 0 : rows[0].size(), c.tiles) << c.name;
    }
}

TEST(DocumentStoreBudget, RefusesFilesPastTheBytesOfAGenerationAndKeepsWhatItRead) {
    TempDir dir;
    const std::string padding(50, ' ');
    const std::string first = dir.write("first.json", "{\"size\": [1, 1]}" + padding);
    const std::string second = dir.write("second.json", "{\"size\": [2, 2]}" + padding);
    DocumentStore store;
    store.setByteBudget(100);
    EXPECT_EQ(store.document(first)["size"][0], 1);
    try {
        store.document(second);
        ADD_FAILURE() << "the second file was read past the budget";
    } catch (const std::length_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  second + " is not read: the room files of this dungeon have used up their budget of 100 bytes");
    }
    EXPECT_EQ(store.document(first)["size"][0], 1);  // kept, so read no more
    EXPECT_EQ(store.parseCount(), 2u);               // the refused read counts among the failed ones
    store.release();
    EXPECT_EQ(store.document(second)["size"][0], 2);
}
