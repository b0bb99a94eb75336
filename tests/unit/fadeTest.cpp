/*
 * Steps a map's opacity frame by frame and checks when it reaches its bounds. An active map climbs
 * towards 255 and an inactive one sinks towards 0, unless animated is off, which fills the active
 * map at once and holds the others still.
 */
#include <gtest/gtest.h>

#include "render/map.h"

namespace {

// Frames until the opacity reaches the bound, at a steady frame time.
int framesToReach(Map& map, float speed, float frameTime, float bound) {
    // The exact comparison below works because the opacity is clamped onto the bound; the frame
    // cap ends a fade that never gets there.
    for (int frame = 1; frame <= 100000; ++frame) {
        map.stepAlpha(speed, frameTime);
        if (map.getAlpha() == bound) return frame;
    }
    return -1;
}

}  // namespace

TEST(MapFade, ActiveMapReachesFullOpacityOnTheExpectedFrame) {
    struct Case {
        float speed;
        int frame;
    };
    // At 60 frames a second, speed 1 adds 70 / 60 = 1.1667 a frame, and 255 / 1.1667 = 218.6
    // rounds up to 219. Speed 5 gives 43.7, so 44.
    for (const Case& c : {Case{1.0f, 219}, Case{5.0f, 44}}) {
        Map map;
        map.active = true;
        EXPECT_EQ(framesToReach(map, c.speed, 1.0f / 60.0f, 255.0f), c.frame) << "speed " << c.speed;
    }
}

TEST(MapFade, InactiveMapSinksAtTheSameRateAndStaysAtZero) {
    Map map;
    map.alpha = 255.0f;
    EXPECT_EQ(framesToReach(map, 5.0f, 1.0f / 60.0f, 0.0f), 44);
    map.stepAlpha(5.0f, 1.0f / 60.0f);
    EXPECT_EQ(map.getAlpha(), 0.0f);
}

TEST(MapFade, StepIsFrameTimeTimesSpeedTimesSeventy) {
    Map map;
    map.active = true;
    map.stepAlpha(1.0f, 1.0f / 60.0f);
    EXPECT_NEAR(map.getAlpha(), 1.1667f, 1e-4f);
    // A frame that took no time leaves the opacity alone.
    map.stepAlpha(5.0f, 0.0f);
    EXPECT_NEAR(map.getAlpha(), 1.1667f, 1e-4f);
}

TEST(MapFade, OverviewHoldsTheCurrentMapFullAndFreezesTheOthers) {
    Map current;
    current.active = true;
    current.animated = false;
    current.stepAlpha(5.0f, 1.0f / 60.0f);
    EXPECT_EQ(current.getAlpha(), 255.0f);

    Map fading;
    fading.alpha = 100.0f;
    fading.animated = false;
    for (int i = 0; i < 10; ++i) fading.stepAlpha(5.0f, 1.0f / 60.0f);
    EXPECT_EQ(fading.getAlpha(), 100.0f);
    fading.animated = true;
    fading.stepAlpha(5.0f, 1.0f / 60.0f);
    EXPECT_LT(fading.getAlpha(), 100.0f);
}

TEST(MapFade, ChangeAlphaClampsToTheRange) {
    Map map;
    map.alpha = 5.0f;
    map.changeAlpha(-10.0f);
    EXPECT_EQ(map.getAlpha(), 0.0f);
    map.changeAlpha(300.0f);
    EXPECT_EQ(map.getAlpha(), 255.0f);
}

TEST(MapSize, IsDeclaredTilesTimesTileSize) {
    Map map;
    map.width = 20;
    map.height = 15;
    map.tileWidth = 16;
    map.tileHeight = 16;
    EXPECT_EQ(map.getWidth(), 320);
    EXPECT_EQ(map.getHeight(), 240);
}
