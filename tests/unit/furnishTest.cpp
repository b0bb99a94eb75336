// Furnishing as data: the budgets applied in request order, and an outcome that the threads do not
// change.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/colorTerm.h"
#include "dungeon/furnish.h"
#include "support/testSupport.h"

namespace {

using nlohmann::json;

// A room of `columns` x 1 tiles of 16 pixels, every tile one layer of `sheet`.
std::string roomText(int columns, const std::string& sheet) {
    return json{{"size", {columns, 1}},
                {"sizeTile", {16, 16}},
                {"defaultTexture", sheet},
                {"rows", json::array({json::array()})}}
        .dump();
}

// How each room's load ended: "ok", "budget" (room bytes used up), "open", or the parse error.
std::vector<std::string> outcomes(const FurnishedDungeon& dungeon) {
    std::vector<std::string> seen;
    for (std::size_t index = 0; index < dungeon.rooms.size(); ++index) {
        const std::string& last = dungeon.roomConsole[index].back().text;
        if (dungeon.rooms[index]->loaded) {
            seen.push_back("ok");
        } else if (last.find("have used up their budget") != std::string::npos) {
            seen.push_back("budget");
        } else if (last.find("cannot open") != std::string::npos) {
            seen.push_back("open");
        } else {
            seen.push_back("parse");
        }
    }
    return seen;
}

std::vector<RoomRequest> requestsOf(const std::vector<std::string>& files) {
    std::vector<RoomRequest> requests;
    for (std::size_t index = 0; index < files.size(); ++index)
        requests.push_back(RoomRequest{files[index], RoomOrigin{DungeonSeed{3}, static_cast<int>(index), 0}});
    return requests;
}

}  // namespace

// A file that parses is charged once, at its first request; one that does not parse is charged at
// every request, as reading it again would; a file past what is left is refused where it is asked for.
TEST(FurnishRoomBytes, RunOutInRequestOrderAndAFailedParseCountsEveryTime) {
    TempDir dir;
    const std::string sheet = dir.sheet("floor.png", 32, 16);
    const std::string padding(40, ' ');
    const std::string good = dir.write("good.json", roomText(1, sheet) + padding);
    const std::string other = dir.write("other.json", roomText(2, sheet) + padding);
    const std::string broken = dir.write("broken.json", R"({"size": [3, )");
    const std::string absent = dir.path("absent.json");
    const std::size_t goodBytes = std::filesystem::file_size(good);
    const std::size_t brokenBytes = std::filesystem::file_size(broken);
    struct Case {
        const char* name;
        std::size_t budget;
        std::vector<std::string> files;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"kept files read once, failures at every request",
         SIZE_MAX,
         {good, broken, good, absent, broken},
         {"ok", "parse", "ok", "open", "parse"}},
        {"the budget runs out in request order", goodBytes + 1, {good, other, good}, {"ok", "budget", "ok"}},
        {"a failed parse counts every time",
         3 * brokenBytes + goodBytes - 1,
         {broken, broken, broken, good},
         {"parse", "parse", "parse", "budget"}},
        {"nothing fits", 10, {good, absent}, {"budget", "open"}},
    };
    for (const Case& c : cases) {
        FurnishBudgets budgets;
        budgets.roomBytes = c.budget;
        for (const unsigned threads : {0u, 3u}) {
            WorkCrew crew(threads);
            LayerPictures pictures;
            const FurnishedDungeon dungeon = furnish(requestsOf(c.files), pictures, crew, budgets);
            EXPECT_EQ(outcomes(dungeon), c.expected) << c.name << ", " << threads << " threads";
        }
    }
}

// The pixel budget refuses a sheet at its first request in request order, whichever sheets were
// decoded ahead: the refusal is said in that room's lines, and its layers show cells of the missing
// image, drawn from that image's grid. The whole outcome is the same on any number of threads.
TEST(FurnishOutcome, TheBudgetsAndTheThreadsGiveOneOutcome) {
    TempDir dir;
    const std::string small = dir.sheet("small.png", 64, 16);
    const std::string large = dir.sheet("large.png", 128, 64);
    const std::string lost = dir.path("lost.png");
    const std::string first = dir.write("first.json", roomText(6, small));
    const std::string second = dir.write("second.json", roomText(6, large));
    const std::string third = dir.write("third.json", roomText(4, lost));
    const std::string broken = dir.write("broken.json", R"({"size": [1, 1], "sizeTile": [16, 16], "rows": 3})");
    const std::vector<std::string> files = {first, second, third, broken, second, first};
    FurnishBudgets budgets;
    budgets.decodedPixels = 64 * 16 + 10;  // the small sheet only
    std::vector<std::vector<ConsoleLine>> firstConsole;
    std::vector<std::vector<std::uint32_t>> firstIds;
    std::vector<std::string> firstKeys;
    for (const unsigned threads : {0u, 1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkCrew crew(threads);
        LayerPictures pictures;
        const FurnishedDungeon dungeon = furnish(requestsOf(files), pictures, crew, budgets);
        const std::vector<std::vector<ConsoleLine>>& console = dungeon.roomConsole;
        std::vector<std::vector<std::uint32_t>> ids;
        for (const auto& room : dungeon.rooms) ids.push_back(room->pictureIds);
        std::vector<std::string> keys;
        for (const LayerPictures::Entry& entry : pictures.entries()) keys.push_back(entry.key);
        if (threads == 0) {
            firstConsole = console;
            firstIds = ids;
            firstKeys = keys;
            ASSERT_EQ(console.size(), files.size());
            // The large sheet is refused in the room that first asks for it, between its start and
            // its outcome, and never again.
            ASSERT_EQ(console[1].size(), 3u);
            EXPECT_EQ(std::string(console[1][1].colour), ColorTerm::Red);
            EXPECT_NE(console[1][1].text.find(large), std::string::npos) << console[1][1].text;
            EXPECT_EQ(console[4].size(), 2u);
            EXPECT_EQ(outcomes(dungeon), (std::vector<std::string>{"ok", "ok", "ok", "parse", "ok", "ok"}));
            // Its layers show the missing image's cells under its own name.
            for (const std::uint32_t id : ids[1]) {
                const std::string& key = pictures.entries()[id - 1].key;
                EXPECT_NE(key.find(large), std::string::npos) << key;
                EXPECT_EQ(pictures.sheets()[pictures.image(id).sheet].source,
                          pictures.sheets()[pictures.image(1).sheet].source);
            }
        } else {
            EXPECT_EQ(console, firstConsole);
            EXPECT_EQ(ids, firstIds);
            EXPECT_EQ(keys, firstKeys);
        }
    }
}
