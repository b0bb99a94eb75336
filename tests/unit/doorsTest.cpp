// The one door type: masks and exits convert both ways, and each way of writing doors.
#include <gtest/gtest.h>

#include "dungeon/doors.h"

TEST(Doors, MaskExitsAndTheirWritingsAgree) {
    struct Case {
        int mask;
        Exits exits;  // up, right, down, left
        const char* letters;
        const char* columns;
        const char* words;
    };
    // Up counts 1, right 2, down 4 and left 8, so 11 = 1 + 2 + 8 is up, right and left. Letters
    // leave closed sides out; columns keep a dot in their place, giving "URL" against "UR.L".
    const Case cases[] = {
        {0, {false, false, false, false}, "", "....", "no side"},
        {1, {true, false, false, false}, "U", "U...", "up"},
        {5, {true, false, true, false}, "UD", "U.D.", "up and down"},
        {10, {false, true, false, true}, "RL", ".R.L", "right and left"},
        {11, {true, true, false, true}, "URL", "UR.L", "up, right and left"},
        {15, {true, true, true, true}, "URDL", "URDL", "up, right, down and left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exitMask(c.exits), c.mask);
        EXPECT_EQ(exitsOf(c.mask), c.exits) << c.mask;
        EXPECT_EQ(doorLetters(c.mask), c.letters) << c.mask;
        EXPECT_EQ(doorColumns(c.mask), c.columns) << c.mask;
        EXPECT_EQ(describeDoors(c.exits), c.words) << c.mask;
    }
    for (int mask = 0; mask < kMaskCount; ++mask) {
        for (const Side side : kSides) EXPECT_EQ(hasDoor(mask, side), exitsOf(mask)[side]);
        // The letters read back give the mask.
        Exits read{};
        // read starts with no doors, so only the letters open sides. value() throws on a letter
        // that sideOfLetter does not know, which fails the test instead of setting a wrong side.
        for (const char letter : doorLetters(mask)) read[sideOfLetter(letter).value()] = true;
        EXPECT_EQ(exitMask(read), mask);
    }
    // Lower case is refused too: 'u' is no side although 'U' is.
    for (const char other : {'u', 'X', ' ', '\0'}) EXPECT_FALSE(sideOfLetter(other)) << other;
}

TEST(Doors, OppositeSidesPairUp) {
    EXPECT_EQ(oppositeSide(Side::Up), Side::Down);
    EXPECT_EQ(oppositeSide(Side::Down), Side::Up);
    EXPECT_EQ(oppositeSide(Side::Left), Side::Right);
    EXPECT_EQ(oppositeSide(Side::Right), Side::Left);
}
