// Seeds as players type them, the command line of the games, and the plan a seed gives.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "app/commandLine.h"
#include "check/checker.h"
#include "core/dataPaths.h"
#include "core/jsonRead.h"
#include "core/random.h"
#include "dungeon/dungeonPlan.h"
#include "tilemap/sheetStore.h"

TEST(DungeonSeedText, ReadsDecimalSeedsAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> seed;
    };
    const Case cases[] = {{"0", 0u},
                          {"42", 42u},
                          {"4294967295", 4294967295u},
                          {"007", 7u},
                          {"4294967296", {}},
                          {"99999999999", {}},
                          {"", {}},
                          {"-1", {}},
                          {"+3", {}},
                          {"12a", {}},
                          {" 12", {}},
                          {"1e3", {}},
                          // Leading zeros, however many: the value decides.
                          {"00000000005", 5u},
                          {"0000000000004294967295", 4294967295u},
                          {"000", 0u},
                          {"00000000004294967296", {}}};
    for (const Case& c : cases) {
        const std::optional<DungeonSeed> seed = parseSeed(c.text);
        EXPECT_EQ(seed.has_value(), c.seed.has_value()) << c.text;
        if (seed && c.seed) {
            EXPECT_EQ(seed->value, *c.seed) << c.text;
        }
    }
    EXPECT_EQ(toString(DungeonSeed{4294967295u}), "4294967295");
}

// The games and the checker take and refuse the same spellings, and read the same seed from them.
TEST(DungeonSeedText, TheGameAndTheCheckerReadTheSameSeeds) {
    for (const char* text : {"5", "00000000005", "4294967295", "4294967296", "-1", "5x", ""}) {
        std::ostringstream out;
        std::ostringstream errors;
        const CommandLine line = readCommandLine({"--seed", text}, "cairnholt", out, errors);
        std::ostringstream report;
        const int status = runChecker({"--sample", "1", "--seed", text, kMainConfigPath}, report, report);
        EXPECT_EQ(line.seed.has_value(), status == 0) << text << "\n" << report.str();
        if (line.seed) {
            EXPECT_NE(report.str().find("seed " + toString(*line.seed) + "\n"), std::string::npos) << report.str();
        }
    }
}

TEST(GameCommandLine, ReadsItsOptionsAndIgnoresTheRest) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::uint32_t> seed;
        bool watch;
        bool printDungeon;
        std::optional<int> exitStatus;
        const char* out;     // a piece of standard output, or ""
        const char* errors;  // a piece of standard error, or ""
    };
    const Case cases[] = {
        {{}, {}, false, false, {}, "", ""},
        {{"--seed", "17"}, 17u, false, false, {}, "", ""},
        {{"--seed=17", "--watch"}, 17u, true, false, {}, "", ""},
        {{"whatever", "-x", "--print-dungeon", "more"}, {}, false, true, {}, "", ""},
        {{"--seed", "seventeen"},
         {},
         false,
         false,
         2,
         "",
         "--seed needs a number from 0 to 4294967295, not \"seventeen\""},
        {{"--seed"}, {}, false, false, 2, "", "--seed needs a number"},
        {{"--seed=\x1b[2J"}, {}, false, false, 2, "", "\\u001b[2J"},
        {{"--watch", "--help", "--seed", "x"}, {}, true, false, 0, "usage: cairnholt [--seed N]", ""},
        {{"--version"}, {}, false, false, 0, "cairnholt ", ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream errors;
        const CommandLine line = readCommandLine(c.arguments, "cairnholt", out, errors);
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(line.seed.has_value(), c.seed.has_value()) << name;
        if (line.seed && c.seed) {
            EXPECT_EQ(line.seed->value, *c.seed) << name;
        }
        EXPECT_EQ(line.watch, c.watch) << name;
        EXPECT_EQ(line.printDungeon, c.printDungeon) << name;
        EXPECT_EQ(line.exitStatus, c.exitStatus) << name;
        EXPECT_NE(out.str().find(c.out), std::string::npos) << name << ": " << out.str();
        EXPECT_NE(errors.str().find(c.errors), std::string::npos) << name << ": " << errors.str();
        if (!c.exitStatus || *c.exitStatus == 0) {
            EXPECT_EQ(errors.str(), "") << name;
        }
    }
}

TEST(DungeonPlanning, OneSeedGivesOneDungeonAndTheSeriesFollowsTheSeed) {
    const nlohmann::json config = jsonRead::readFile("assets/mapData/maps/basicDungeon/config.json");
    const auto summary = [](const DungeonPlan& plan) {
        std::ostringstream text;
        printLayout(plan.grid, text);
        for (const DungeonPlan::Room& room : plan.rooms)
            text << room.cell.x << "," << room.cell.y << " " << room.file << "\n";
        return text.str();
    };
    RoomSource tables;
    const std::string first = summary(planDungeon(config, tables, DungeonSeed{8}));
    EXPECT_EQ(summary(planDungeon(config, tables, DungeonSeed{8})), first);
    EXPECT_NE(summary(planDungeon(config, tables, DungeonSeed{9})), first);
    // The sampler's way, from bounds and tables read once, gives the game's dungeon of each seed.
    EXPECT_EQ(summary(planDungeon(readSizeBounds(config), tables, DungeonSeed{8})), first);
    EXPECT_EQ(seedInSeries(DungeonSeed{8}, 3).value, 11u);
    EXPECT_EQ(seedInSeries(DungeonSeed{4294967295u}, 2).value, 1u);
}

TEST(DungeonPlanning, AFailedPlanKeepsWhatWasDoneBeforeTheFailure) {
    // The tables fail after the grid was sized: the grid stays, no start cell, no rooms.
    const nlohmann::json config = nlohmann::json::parse(R"({"minSize": 3, "maxSize": 3, "middleRooms": 5})");
    RoomSource tables;
    DungeonPlan plan(DungeonSeed{1});
    EXPECT_ANY_THROW(planDungeon(config, tables, plan));
    EXPECT_EQ(plan.grid.width(), 3);
    EXPECT_EQ(plan.grid.height(), 3);
    EXPECT_FALSE(plan.start.has_value());
    EXPECT_TRUE(plan.rooms.empty());
}

// The engine's numbers are fixed by the standard, so std::mt19937 on any library is the reference:
// through several refills, for seeds at both ends and the ones the tests pin.
TEST(RandomEngines, GiveTheStandardMersenneTwistersNumbers) {
    const std::uint32_t seeds[] = {0u, 1u, RandomEngine::kDefaultSeed, 20240611u, 2147483648u, 4294967295u};
    for (const std::uint32_t seed : seeds) {
        RandomEngine ours(seed);
        std::mt19937 theirs(seed);
        for (int draw = 0; draw < 5000; ++draw) ASSERT_EQ(ours(), theirs()) << "seed " << seed << ", draw " << draw;
    }
    // The standard's own check: the 10000th number of a default-seeded engine.
    RandomEngine engine;
    for (int draw = 1; draw < 10000; ++draw) engine();
    EXPECT_EQ(engine(), 4123659995u);
    // Copies go on from where the original was.
    RandomEngine copy = engine;
    EXPECT_EQ(copy(), engine());
}

// A layer's draws depend on its place alone: the same place draws the same numbers, and a place
// that differs in any one part (or with two parts swapped) draws others.
TEST(CellDraws, FollowFromTheLayersPlaceAlone) {
    const LayerPlace base{RoomOrigin{DungeonSeed{20240611}, 3, 5}, 7, 2, 1};
    const auto draws = [](const LayerPlace& place) {
        CellDraw draw(place);
        std::vector<std::uint32_t> numbers;
        for (int i = 0; i < 4; ++i) numbers.push_back(draw());
        return numbers;
    };
    EXPECT_EQ(draws(base), draws(base));
    const auto with = [&base](auto change) {
        LayerPlace place = base;
        change(place);
        return place;
    };
    const struct Case {
        const char* name;
        LayerPlace place;
    } cases[] = {
        {"another seed", with([](LayerPlace& p) { p.room.seed.value += 1; })},
        {"another grid column", with([](LayerPlace& p) { p.room.gridX += 1; })},
        {"another grid row", with([](LayerPlace& p) { p.room.gridY += 1; })},
        {"grid column and row swapped", with([](LayerPlace& p) { std::swap(p.room.gridX, p.room.gridY); })},
        {"another tile column", with([](LayerPlace& p) { p.column += 1; })},
        {"another tile row", with([](LayerPlace& p) { p.row += 1; })},
        {"tile column and row swapped", with([](LayerPlace& p) { std::swap(p.column, p.row); })},
        {"grid and tile places swapped", with([](LayerPlace& p) {
             std::swap(p.room.gridX, p.column);
             std::swap(p.room.gridY, p.row);
         })},
        {"another layer", with([](LayerPlace& p) { p.layer += 1; })},
    };
    const std::vector<std::uint32_t> reference = draws(base);
    for (const Case& c : cases) EXPECT_NE(draws(c.place), reference) << c.name;
}

// Over the places of a room, the cells of a sheet come up about equally often, neighbouring tiles
// and layers included: 16 x 16 tiles of 4 layers each on an 8 x 3 sheet, each cell near 1/24.
TEST(CellDraws, CoverTheSheetsCellsEvenly) {
    const CellGrid grid{8, 3, true, true};
    std::vector<int> counts(24, 0);
    int total = 0;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            for (std::uint32_t layer = 0; layer < 4; ++layer) {
                const CellPlace cell = drawCell(grid, LayerPlace{RoomOrigin{DungeonSeed{9}, 1, 0}, column, row, layer});
                ASSERT_TRUE(cell.column >= 0 && cell.column < 8 && cell.row >= 0 && cell.row < 3);
                ++counts[static_cast<std::size_t>(cell.row * 8 + cell.column)];
                ++total;
            }
        }
    }
    // 1,024 draws: about 43 each; a fair draw stays within these bounds with near certainty.
    for (std::size_t cell = 0; cell < counts.size(); ++cell) {
        EXPECT_GT(counts[cell], 15) << "cell " << cell;
        EXPECT_LT(counts[cell], 75) << "cell " << cell;
    }
    EXPECT_EQ(total, 1024);
}

// The draws are written out so that every standard library gives the same numbers; here they must
// be the numbers this platform's own distributions give, which the golden seeds were taken with.
TEST(RandomDraws, GiveWhatTheStandardLibrarysDistributionsGiveHere) {
#ifndef __GLIBCXX__
    GTEST_SKIP() << "the reference distributions are those of libstdc++";
#else
    struct Range {
        int min;
        int max;
    };
    const Range ranges[] = {{0, 0}, {0, 1},       {0, 100},        {-7, 7},
                            {3, 6}, {0, 1 << 30}, {0, 2147483646}, {-2147483647 - 1, 2147483647},
                            {5, 5}, {0, 39}};
    for (const Range& range : ranges) {
        RandomEngine ours(99);
        std::mt19937 theirs(99);
        std::uniform_int_distribution<int> distribution(range.min, range.max);
        for (int draw = 0; draw < 20000; ++draw) {
            ASSERT_EQ(randomInt(ours, range.min, range.max), distribution(theirs)) << range.min << ".." << range.max;
        }
    }
    const float totals[] = {0.0f, 1.0f, 3.5f, 148.0f, 1e-30f, 3e38f};
    for (const float total : totals) {
        RandomEngine ours(5);
        std::mt19937 theirs(5);
        std::uniform_real_distribution<float> distribution(0.0f, total);
        for (int draw = 0; draw < 20000; ++draw)
            ASSERT_EQ(randomFloat(ours, 0.0f, total), distribution(theirs)) << total;
    }
#endif
}
