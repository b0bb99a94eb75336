#include <gtest/gtest.h>

#include <limits>

#include "app/game.h"

TEST(FrameReadout, TruncatesFramesPerSecond) {
    struct Case {
        float frameTime;
        int expected;
    };
    const Case cases[] = {
        {0.015625f, 64},
        {1.0f / 60.0f, 59},  // 59.999996 truncated
        {0.02f, 50},
        {1.0f, 1},
        {3.0f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fpsReadout(c.frameTime), c.expected) << c.frameTime;
}

TEST(FrameReadout, ShowsZeroWhereTheQuotientHasNoIntValue) {
    const float cases[] = {0.0f, -0.0f, 1e-40f, std::numeric_limits<float>::quiet_NaN(), -1.0f, 1e-12f};
    for (float frameTime : cases) EXPECT_EQ(fpsReadout(frameTime), 0) << frameTime;
}
