#include <gtest/gtest.h>

#include <map>

#include "dungeon/matrixCase.h"
#include "dungeon/roomTables.h"
#include "dungeon/roomSource.h"

TEST(FixedCatalogue, MiddleAndEndRoomsGetTheFileOfTheirExactDoors) {
    const std::string folder = "assets/mapData/maps/basicDongeon/middleRoom/";
    // By exit mask: 1 up, 2 right, 4 down, 8 left.
    const std::map<int, std::string> expected{
        {0, "HoleCross.json"},          {1, "HoleCross.json"},          {2, "HoleCross.json"},
        {3, "CornerUR.json"},           {4, "HoleCross.json"},          {5, "VerticalCorridor.json"},
        {6, "CornerDR.json"},           {7, "InterURD.json"},           {8, "HoleCross.json"},
        {9, "CornerUL.json"},           {10, "HorizontalCorridor.json"}, {11, "InterLUR.json"},
        {12, "CornerDL.json"},          {13, "InterDLU.json"},          {14, "InterRDL.json"},
        {15, "ClassicRoom.json"},
    };
    for (int mask = 0; mask < 16; ++mask) {
        const Exits exits = exitsOf(mask);
        ASSERT_EQ(exitMask(exits), mask);
        for (const RoomKind roomType : {RoomKind::Middle, RoomKind::End}) {
            EXPECT_EQ(cataloguePath(roomType, exits), folder + expected.at(mask)) << "mask " << mask;
        }
    }
}

TEST(FixedCatalogue, StartRoomGetsTheStartFileWhateverItsDoors) {
    for (int mask = 0; mask < 16; ++mask) {
        EXPECT_EQ(cataloguePath(RoomKind::Start, exitsOf(mask)), "assets/mapData/maps/basicDongeon/startRoom/StartLeft.json");
    }
}
