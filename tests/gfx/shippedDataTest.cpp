// The room data the project ships: every file both programs can choose loads cleanly, shares one
// pixel size, names sheets that exist, and has door tiles where its entry says it has doors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "dungeon/matrixCase.h"
#include "dungeon/roomSource.h"
#include "dungeon/roomTables.h"
#include "render/map.h"
#include "support/testSupport.h"

namespace {

constexpr const char* kMainConfig = kMainConfigPath;

struct LoadedRoom {
    std::string output;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int doorMask = 0;  // from the "exit" of its tiles
    std::vector<std::string> missingSheets;
};

LoadedRoom loadRoom(LayerPictures& cache, const std::string& path) {
    LoadedRoom room;
    Map map(cache);
    {
        CaptureStdout out;
        map.loadMap(path);
        room.output = out.text();
    }
    room.pixelWidth = map.width * map.tileWidth;
    room.pixelHeight = map.height * map.tileHeight;
    std::set<std::string> sheets{map.defaultTexture};
    for (const auto& row : map.tiles()) {
        for (const Tile& tile : row) {
            if (tile.exit >= 0) room.doorMask |= 1 << tile.exit;
            sheets.insert(tile.sprites.begin(), tile.sprites.end());
        }
    }
    for (const std::string& sheet : sheets) {
        if (!std::filesystem::is_regular_file(sheet)) room.missingSheets.push_back(sheet);
    }
    return room;
}

void expectClean(const LoadedRoom& room, const std::string& path) {
    EXPECT_EQ(room.output.find("IMPOSSIBLE"), std::string::npos) << path << "\n" << room.output;
    EXPECT_TRUE(room.missingSheets.empty()) << path << " names missing sheets, first " << room.missingSheets[0];
    EXPECT_EQ(room.pixelWidth, 640) << path;
    EXPECT_EQ(room.pixelHeight, 480) << path;
}

class ShippedData : public ::testing::Test {
protected:
    void TearDown() override { cache.release(); }
    LayerPictures cache;
};

}  // namespace

TEST_F(ShippedData, EveryRoomOfTheMainConfigurationLoadsWithDoorsWhereItsEntrySays) {
    std::ifstream file(kMainConfig);
    ASSERT_TRUE(file) << kMainConfig;
    const nlohmann::json document = nlohmann::json::parse(file);
    struct Kind {
        const char* key;
        int firstMask;
        int lastMask;  // a border cell never has four doors, so start rooms stop at 14
    };
    for (const Kind& kind : {Kind{"startRooms", 1, 14}, Kind{"middleRooms", 1, 15}, Kind{"endRooms", 1, 15}}) {
        RoomTable table;
        fillRoomTable(document, kind.key, table);
        for (int mask = 0; mask < 16; ++mask) {
            if (mask >= kind.firstMask && mask <= kind.lastMask) {
                EXPECT_FALSE(table[mask].empty()) << kind.key << " lack a room for door mask " << mask;
            }
            for (const RoomEntry& entry : table[mask]) {
                SCOPED_TRACE(entry.first);
                EXPECT_GT(entry.second, 0.0f);
                const LoadedRoom room = loadRoom(cache, entry.first);
                expectClean(room, entry.first);
                EXPECT_EQ(room.doorMask, mask) << "door tiles disagree with the entry's exits";
            }
        }
        cache.release();
    }
}

TEST_F(ShippedData, TheFixedCatalogueLoadsForEveryRoomKindAndDoorCombination) {
    for (const RoomKind roomType : kRoomKinds) {
        for (int mask = 1; mask < 16; ++mask) {
            const std::string path = cataloguePath(roomType, exitsOf(mask));
            SCOPED_TRACE(path);
            const LoadedRoom room = loadRoom(cache, path);
            expectClean(room, path);
            // The start room and the dead-end room are open on all four sides; every other room
            // has exactly the doors of the combination it is chosen for.
            const bool fourDoored = roomType == RoomKind::Start || __builtin_popcount(mask) == 1;
            EXPECT_EQ(room.doorMask, fourDoored ? 15 : mask);
        }
    }
}

TEST_F(ShippedData, TheFallbacksExistAndAreUnmistakable) {
    const LoadedRoom error = loadRoom(cache, "assets/mapData/maps/Error.json");
    expectClean(error, "Error.json");
    Image missing = LoadImage("assets/mapData/assets/default/Missing.png");
    ASSERT_TRUE(IsImageValid(missing));
    EXPECT_EQ(missing.width, 32);
    EXPECT_EQ(missing.height, 32);
    const Color corner = GetImageColor(missing, 0, 0);
    const Color beside = GetImageColor(missing, 8, 0);
    UnloadImage(missing);
    // A magenta and black checker of 8-pixel squares.
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.g, 0);
    EXPECT_EQ(corner.b, 255);
    EXPECT_EQ(beside.r + beside.g + beside.b, 0);
}
