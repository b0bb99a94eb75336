// A long session: hundreds of regenerations in one process must leave exactly one dungeon's rooms,
// tables and textures behind each time, and resident memory must level off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <vector>

#include "app/game.h"
#include "support/dungeonFixture.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRegenerations = 300;
// Resident memory follows the size of the current dungeon (the renderer keeps work buffers sized by
// the last frames drawn), so levelling off is judged on its floor: the least resident size over
// regenerations 51 to 100 and over 251 to 300 may differ by less than this. Keeping one dungeon's
// rooms or textures per regeneration raises the floor by far more over 200 regenerations.
constexpr long kLevelledOffGrowthKiB = 4 * 1024;
constexpr int kWindow = 50;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

long residentKiB() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::size_t tableEntries(const MapManager& manager) {
    std::size_t count = 0;
    for (const RoomTable& table : manager.roomSource.tables) {
        for (const RoomList& list : table) count += list.size();
    }
    return count;
}

// The cache holds the missing texture and exactly the textures that the current rooms show, each
// under one key; every slot belongs to a cell of the current grid.
void expectOnlyTheCurrentDungeon(const MapManager& manager, std::size_t configuredEntries, int regeneration) {
    SCOPED_TRACE("after regeneration " + std::to_string(regeneration));
    const std::size_t cells = static_cast<std::size_t>(manager.matrix.cellCount());
    ASSERT_GE(cells, 9u);
    ASSERT_EQ(manager.maps.size(), cells);
    ASSERT_EQ(tableEntries(manager), configuredEntries);

    std::set<unsigned> shown;
    for (const Map& room : manager.maps) {
        for (const std::vector<Tile>& row : room.tiles()) {
            for (const Tile& tile : row) {
                for (const LayerImage& texture : tile.images) shown.insert(texture.id);
            }
        }
    }
    std::set<std::string> keys;
    std::set<unsigned> cached;
    for (const LayerPictures::Entry& entry : manager.pictures.entries()) {
        ASSERT_TRUE(keys.insert(entry.key).second) << "key cached twice: " << entry.key;
        cached.insert(entry.image.id);
    }
    ASSERT_EQ(manager.pictures.entries().front().key, LayerPictures::kMissingKey);
    cached.erase(manager.pictures.entries().front().image.id);
    shown.erase(manager.pictures.entries().front().image.id);
    ASSERT_EQ(cached, shown);
}

}  // namespace

TEST(LongSession, RegenerationsKeepOnlyTheCurrentDungeonAndMemoryLevelsOff) {
    TempDir dir;
    // Grids of 3 to 5 cells a side; rooms of 4 x 4 tiles in two layers cut from 16-cell sheets, so
    // that every dungeon uploads textures of its own.
    DungeonFixture fixture(dir, 3, 5, 4);
    const std::string floor = dir.sheet("floor.png", 64, 64);
    const std::string overlay = dir.sheet("overlay.png", 64, 32);
    nlohmann::json room = nlohmann::json::parse(DungeonFixture::roomFile(4, floor));
    room["rows"][1] = {{{"tile", 1}, {"sprites", {floor, overlay}}}, {{"tile", 3}, {"sprites", {overlay}}}};
    fixture.writeEveryRoom(room.dump());
    const std::size_t configuredEntries = 3 * 15;

    GameOptions options = GameOptions::mainProgram();
    options.configPath = fixture.configPath;
    options.windowStart = WindowStart::AlreadyOpen;
    RenderTexture2D target = LoadRenderTexture(320, 320);
    std::vector<long> resident;
    resident.reserve(kRegenerations);
    {
        DiscardStdout quiet;  // the load log of 300 dungeons kept in memory would itself grow
        Game game(options);
        InputFrame regenerate;
        regenerate.regeneratePressed = true;
        InputFrame right;
        right.rightPressed = true;
        for (int regeneration = 1; regeneration <= kRegenerations; ++regeneration) {
            // R, then a few frames with a room change, the world drawn off screen. Each frame is
            // presented as the game's are: the driver frees deleted textures only once the frames
            // that used them are done, so without it memory would grow by every released atlas.
            for (const InputFrame& input : {regenerate, right, InputFrame{}, InputFrame{}}) {
                game.processInput(input);
                BeginDrawing();
                BeginTextureMode(target);
                game.drawWorld(kFrame,
                               frameViewOf(kIdentityCamera, target.texture.width, target.texture.height, target.id));
                EndTextureMode();
                EndDrawing();
            }
            expectOnlyTheCurrentDungeon(game.dungeonManager, configuredEntries, regeneration);
            if (HasFatalFailure()) break;
            resident.push_back(residentKiB());
        }
    }
    UnloadRenderTexture(target);
    ASSERT_FALSE(HasFatalFailure());

    // Regeneration n measured at resident[n - 1].
    const auto floorOf = [&resident](int last) {
        return *std::min_element(resident.begin() + (last - kWindow), resident.begin() + last);
    };
    const long earlyFloor = floorOf(100);
    const long lateFloor = floorOf(kRegenerations);
    std::printf(
        "resident memory after 10, 100 and 300 regenerations: %ld, %ld and %ld KiB; least over 51-100: "
        "%ld KiB, over 251-300: %ld KiB\n",
        resident[9], resident[99], resident[299], earlyFloor, lateFloor);
    RecordProperty("residentKiBAfter10", std::to_string(resident[9]));
    RecordProperty("residentKiBAfter100", std::to_string(resident[99]));
    RecordProperty("residentKiBAfter300", std::to_string(resident[299]));
    // AddressSanitizer holds freed blocks in its quarantine, so memory grows there by design; in
    // that build LeakSanitizer checks at exit that nothing is lost instead.
    if (!kUnderAddressSanitizer) {
        EXPECT_LT(lateFloor - earlyFloor, kLevelledOffGrowthKiB);
    }
}
