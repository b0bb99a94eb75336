#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>

#include "dungeon/roomTables.h"

using nlohmann::json;

namespace {

// The table after filling from a document's "middleRooms", and the error it raised, if any.
struct FillResult {
    RoomTable table;
    std::string error;
};

FillResult fill(const std::string& documentText) {
    FillResult result;
    try {
        fillRoomTable(json::parse(documentText), "middleRooms", result.table);
    } catch (const std::exception& error) {
        result.error = error.what();
    }
    return result;
}

std::size_t totalEntries(const RoomTable& table) {
    std::size_t count = 0;
    for (const RoomList& list : table) count += list.size();
    return count;
}

}  // namespace

TEST(ExitMask, AddsOneBitPerDoor) {
    EXPECT_EQ(exitMask({true, false, true, false}), 5);
    EXPECT_EQ(exitMask({true, true, true, true}), 15);
    EXPECT_EQ(exitMask({false, true, false, false}), 2);
    EXPECT_EQ(exitMask({false, false, false, true}), 8);
    EXPECT_EQ(exitMask({false, false, false, false}), 0);
}

TEST(RoomTableFill, ListsEachEntryUnderItsExactMaskInDocumentOrder) {
    const FillResult result = fill(R"({"middleRooms": [
        {"path": "a.json", "exits": [1, 0, 1, 0], "rarety": 2},
        {"path": "b.json", "exits": [1, 0, 1, 0, 1], "rarety": 0.5},
        {"path": "c.json", "exits": [true, false, 2.7, 0.4], "rarety": true},
        {"path": "d.json", "exits": [0, 1, 0, 1], "rarety": 1, "comment": "ignored"}]})");
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.table[5], (RoomList{{"a.json", 2.0f}, {"b.json", 0.5f}, {"c.json", 1.0f}}));
    EXPECT_EQ(result.table[10], (RoomList{{"d.json", 1.0f}}));
    EXPECT_EQ(totalEntries(result.table), 4u);
}

TEST(RoomTableFill, ReadsAnObjectListAsItsValuesInKeyOrder) {
    const FillResult result = fill(R"({"middleRooms": {
        "z": {"path": "z.json", "exits": [1, 0, 0, 0], "rarety": 1},
        "a": {"path": "a.json", "exits": [1, 0, 0, 0], "rarety": 1}}})");
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.table[1], (RoomList{{"a.json", 1.0f}, {"z.json", 1.0f}}));
}

TEST(RoomTableFill, AbsentOrNullListAddsNothing) {
    EXPECT_EQ(totalEntries(fill(R"({"startRooms": []})").table), 0u);
    EXPECT_EQ(fill(R"({"middleRooms": null})").error, "");
}

TEST(RoomTableFill, MalformedEntriesStopWithTheReasonAndKeepEarlierEntries) {
    struct Case {
        const char* badEntry;
        const char* messagePart;
    };
    const Case cases[] = {
        {R"({"path": "x.json", "exits": [1, 0, 1], "rarety": 1})", "out_of_range"},
        {R"({"exits": [1, 0, 0, 0], "rarety": 1})", "type must be string, but is null"},
        {R"({"path": "x.json", "rarety": 1})", "null"},
        {R"({"path": "x.json", "exits": [1, 0, 0, 0]})", "type must be number, but is null"},
        {R"({"path": 3, "exits": [1, 0, 0, 0], "rarety": 1})", "type must be string"},
        {R"({"path": "x.json", "exits": "1010", "rarety": 1})", "type_error"},
        {R"({"path": "x.json", "exits": [1, "0", 0, 0], "rarety": 1})", "type must be number"},
        {R"({"path": "x.json", "exits": [1, 0, 0, 0], "rarety": "rare"})", "type must be number"},
        {R"({"path": "x.json", "exits": [1e300, 0, 0, 0], "rarety": 1})", "does not fit in an int"},
        {R"("x.json")", "type_error"},
        // Weights must be finite and not negative; the message names the entry.
        {R"({"path": "x.json", "exits": [1, 0, 0, 0], "rarety": -1})", "\"middleRooms\"[1] (\"x.json\")"},
        {R"({"path": "x.json", "exits": [1, 0, 0, 0], "rarety": 1e39})",
         "\"middleRooms\"[1] \"rarety\" 1e+39 is not a finite"},
        {R"({"path": "x.json", "exits": [1, 0, 0, 0], "rarety": 3e38})", "no longer sum to a finite number"},
    };
    for (const Case& c : cases) {
        const std::string document = std::string(R"({"middleRooms": [
            {"path": "good.json", "exits": [1, 0, 0, 0], "rarety": 3e38}, )") +
                                     c.badEntry + "]}";
        const FillResult result = fill(document);
        EXPECT_NE(result.error.find(c.messagePart), std::string::npos) << c.badEntry << " gave: " << result.error;
        EXPECT_EQ(result.table[1].size(), 1u) << c.badEntry;
        EXPECT_EQ(totalEntries(result.table), 1u) << c.badEntry;
    }
}

TEST(RoomTableFill, RefusesAListThatIsNotAnArray) {
    for (const char* list : {"3", "\"rooms\"", "true"}) {
        const FillResult result = fill(std::string(R"({"middleRooms": )") + list + "}");
        EXPECT_NE(result.error.find("\"middleRooms\" must be an array"), std::string::npos) << list;
    }
}

TEST(WeightedChoice, FollowsTheWeights) {
    const RoomList list{{"common.json", 1.0f}, {"rare.json", 3.0f}};
    std::map<std::string, int> counts;
    const int draws = 40000;
    RandomEngine engine(7);
    for (int i = 0; i < draws; ++i) counts[getRandomRoomPath(list, engine)]++;
    EXPECT_NEAR(counts["rare.json"], draws * 0.75, draws * 0.02);
    EXPECT_NEAR(counts["common.json"], draws * 0.25, draws * 0.02);
}

TEST(WeightedChoice, EdgesOfTheChoice) {
    RandomEngine engine(7);
    const RoomList zeros{{"first.json", 0.0f}, {"second.json", 0.0f}};
    for (int i = 0; i < 200; ++i) EXPECT_EQ(getRandomRoomPath(zeros, engine), "first.json");
    EXPECT_EQ(getRandomRoomPath(RoomList{}, engine), "assets/mapData/maps/Error.json");
    // A zero weight after a positive one is never chosen.
    const RoomList tail{{"only.json", 2.0f}, {"never.json", 0.0f}};
    for (int i = 0; i < 500; ++i) EXPECT_EQ(getRandomRoomPath(tail, engine), "only.json");
}

TEST(WeightedChoice, AlwaysReturnsAPathForWeightsOutsideTheFormat) {
    const float infinity = std::numeric_limits<float>::infinity();
    const RoomList lists[] = {{{"a.json", infinity}, {"b.json", 1.0f}},
                              {{"a.json", std::numeric_limits<float>::quiet_NaN()}},
                              {{"a.json", -5.0f}, {"b.json", 1.0f}},
                              {{"a.json", 2.0f}, {"b.json", -1.0f}}};
    RandomEngine engine(7);
    for (const RoomList& list : lists) {
        for (int i = 0; i < 50; ++i) {
            const std::string path = getRandomRoomPath(list, engine);
            EXPECT_TRUE(path == "a.json" || path == "b.json") << path;
        }
    }
}

TEST(WeightedChoice, TotalIsTheFloatSumInListOrder) {
    EXPECT_FLOAT_EQ(getTotalRaretyRooms({{"a", 0.5f}, {"b", 0.25f}, {"c", 2.0f}}), 2.75f);
    EXPECT_EQ(getTotalRaretyRooms({}), 0.0f);
    // 2^24 + 1 is no float: added one at a time after 2^24 each 1 is lost, added together first they
    // are not. Only the sum in list order gives these.
    EXPECT_EQ(getTotalRaretyRooms({{"big", 16777216.0f}, {"a", 1.0f}, {"b", 1.0f}}), 16777216.0f);
    EXPECT_EQ(getTotalRaretyRooms({{"a", 1.0f}, {"b", 1.0f}, {"big", 16777216.0f}}), 16777218.0f);
}

// The running sums stand for the sums of the lists exactly, rounding included, also when a second
// configuration list is filled on top of the first: the draws then pick the same entries.
TEST(RoomTableFill, RunningSumsEqualTheListSumsBitForBit) {
    RoomTable table;
    const float weights[] = {0.1f, 1e7f, 3.0f, 0.3f, 16777216.0f, 1.0f, 0.7f, 2.5e-8f};
    for (int round = 0; round < 2; ++round) {
        RoomTableFill fill(table);
        for (int entry = 0; entry < 4000; ++entry) {
            const int mask = entry % 16;
            ASSERT_TRUE(fill.append(mask, RoomEntry{"room.json", weights[entry % 8]}));
        }
        for (int mask = 0; mask < 16; ++mask) {
            EXPECT_EQ(fill.total(mask), getTotalRaretyRooms(table[mask])) << "round " << round << " mask " << mask;
        }
    }
}

TEST(RoomTableFill, RefusesTheEntryWhoseWeightMakesTheSumInfinite) {
    RoomTable table;
    RoomTableFill fill(table);
    EXPECT_TRUE(fill.append(3, RoomEntry{"a.json", 3e38f}));
    EXPECT_FALSE(fill.append(3, RoomEntry{"b.json", 3e38f}));
    EXPECT_TRUE(fill.append(5, RoomEntry{"c.json", 3e38f}));
    EXPECT_EQ(table[3].size(), 1u);
    EXPECT_EQ(fill.total(3), 3e38f);
}
