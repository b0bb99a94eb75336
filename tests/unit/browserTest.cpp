#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browserInput.h"
#include "app/helpOverlay.h"

namespace {

struct WheelEvent {
    double delta;
    WheelDeltaMode mode;
};

struct WheelCase {
    std::string what;
    std::vector<WheelEvent> events;
    float notches;  // the desktop's sign: scrolling down is negative
};

}  // namespace

TEST(BrowserWheel, EventsBecomeTheDesktopsNotches) {
    constexpr auto px = WheelDeltaMode::Pixels;
    constexpr auto lines = WheelDeltaMode::Lines;
    constexpr auto pages = WheelDeltaMode::Pages;
    const std::vector<WheelCase> cases = {
        {"one click down in Chromium", {{100.0, px}}, -1.0f},
        {"one click up in Chromium", {{-100.0, px}}, 1.0f},
        {"one click down in lines", {{3.0, lines}}, -1.0f},
        {"one click up in lines", {{-3.0, lines}}, 1.0f},
        {"one page down", {{1.0, pages}}, -1.0f},
        {"a wheel of 120 pixels a click", {{120.0, px}, {120.0, px}, {120.0, px}}, -3.0f},
        {"a wheel of 53 pixels a click", {{53.0, px}, {53.0, px}}, -2.0f},
        {"a fast spin in one event", {{300.0, px}}, -3.0f},
        {"one line of a wheel set to a line a click", {{1.0, lines}}, 0.0f},
        {"a touchpad's small deltas add up", std::vector<WheelEvent>(25, {-4.0, px}), 1.0f},
        {"short of a notch", std::vector<WheelEvent>(24, {-4.0, px}), 0.0f},
        {"a turn back starts afresh", {{40.0, px}, {-30.0, px}, {40.0, px}}, 0.0f},
        {"a horizontal-only event", {{0.0, px}}, 0.0f},
    };
    for (const WheelCase& wheelCase : cases) {
        WheelNotches wheel;
        for (const WheelEvent& event : wheelCase.events) wheel.add(event.delta, event.mode);
        EXPECT_FLOAT_EQ(wheel.take(), wheelCase.notches) << wheelCase.what;
    }
}

TEST(BrowserWheel, TakeEmptiesWholeNotchesAndKeepsTheRest) {
    WheelNotches wheel;
    wheel.add(100.0, WheelDeltaMode::Pixels);
    EXPECT_FLOAT_EQ(wheel.take(), -1.0f);
    EXPECT_FLOAT_EQ(wheel.take(), 0.0f);
    // 60 of a touchpad's 100 pixels in one frame, 40 more in the next: one notch, in the second.
    for (int i = 0; i < 15; ++i) wheel.add(4.0, WheelDeltaMode::Pixels);
    EXPECT_FLOAT_EQ(wheel.take(), 0.0f);
    for (int i = 0; i < 10; ++i) wheel.add(4.0, WheelDeltaMode::Pixels);
    EXPECT_FLOAT_EQ(wheel.take(), -1.0f);
}

TEST(BrowserHelp, TheOverlayGivesThePagesLinkAndNoEscape) {
    const DungeonSeed seed = *parseSeed("42");
    EXPECT_EQ(helpSeedLine(seed, "cairnholt"), "Seed 42   (replay: cairnholt --seed 42)");
    EXPECT_EQ(helpSeedLine(seed, "cairnholt_fixed", "http://127.0.0.1:8000/cairnholt_fixed/?seed=42"),
              "Seed 42   (link: http://127.0.0.1:8000/cairnholt_fixed/?seed=42)");
    const auto& desktop = helpRows();
    const auto& browser = helpRows(true);
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop.back().first, "Escape");
    // Every row but Escape's, in the same order.
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(browser, Rows(desktop.begin(), desktop.end() - 1));
}

namespace {

// One touch event: kind 'd' down, 'm' move, 'u' up, 'c' cancelled.
struct TouchEvent {
    char kind;
    int id;
    float x, y;
};

struct GestureCase {
    std::string what;
    std::vector<TouchEvent> events;
    Vector2 drag;
    float notches;
    std::optional<Vector2> tap;
};

TouchFrame play(const std::vector<TouchEvent>& events, float scale = 1.0f) {
    TouchGestures touch;
    for (const TouchEvent& event : events) {
        const Vector2 at{event.x, event.y};
        switch (event.kind) {
            case 'd':
                touch.down(event.id, at, scale);
                break;
            case 'm':
                touch.move(event.id, at, scale);
                break;
            case 'u':
                touch.up(event.id, at, scale);
                break;
            default:
                touch.cancel();
        }
    }
    return touch.take();
}

}  // namespace

TEST(BrowserTouch, GesturesBecomeDragsNotchesAndTaps) {
    // A pinch from 100 pixels apart: 125 is one notch, 156.25 two, 80 one out.
    const std::vector<GestureCase> cases = {
        {"a tap", {{'d', 1, 50, 60}, {'u', 1, 50, 60}}, {0, 0}, 0, Vector2{50, 60}},
        {"a tap with a tremble inside the slop",
         {{'d', 1, 50, 60}, {'m', 1, 56, 66}, {'u', 1, 55, 62}},
         {0, 0},
         0,
         Vector2{55, 62}},
        {"a drag, the whole way the finger went",
         {{'d', 1, 50, 60}, {'m', 1, 70, 60}, {'m', 1, 100, 40}, {'u', 1, 100, 40}},
         {50, -20},
         0,
         std::nullopt},
        {"a drag in small steps, the ones inside the slop counted too",
         {{'d', 1, 50, 60}, {'m', 1, 54, 60}, {'m', 1, 58, 60}, {'m', 1, 62, 60}, {'m', 1, 66, 60}},
         {16, 0},
         0,
         std::nullopt},
        {"a drag back to where it began is no tap",
         {{'d', 1, 50, 60}, {'m', 1, 80, 60}, {'u', 1, 50, 60}},
         {0, 0},
         0,
         std::nullopt},
        {"a pinch out by one notch",
         {{'d', 1, 0, 0}, {'d', 2, 100, 0}, {'m', 2, 125, 0}, {'u', 2, 125, 0}, {'u', 1, 0, 0}},
         {12.5f, 0},
         1,
         std::nullopt},
        {"a pinch out short of two notches",
         {{'d', 1, 0, 0}, {'d', 2, 100, 0}, {'m', 2, 150, 0}},
         {25, 0},
         1,
         std::nullopt},
        {"a pinch out by two notches in small steps",
         {{'d', 1, 0, 0}, {'d', 2, 100, 0}, {'m', 2, 110, 0}, {'m', 2, 130, 0}, {'m', 2, 156.25f, 0}},
         {28.125f, 0},
         2,
         std::nullopt},
        {"a pinch in by one notch", {{'d', 1, 0, 0}, {'d', 2, 100, 0}, {'m', 1, 20, 0}}, {10, 0}, -1, std::nullopt},
        {"two fingers moved together pan by their midpoint and zoom not",
         {{'d', 1, 0, 0}, {'d', 2, 100, 0}, {'m', 1, 30, 40}, {'m', 2, 130, 40}},
         {30, 40},
         0,
         std::nullopt},
        {"the finger left after a pinch drags on without a jump, and lifts with no tap",
         {{'d', 1, 0, 0}, {'d', 2, 100, 0}, {'u', 2, 100, 0}, {'m', 1, 5, 0}, {'u', 1, 5, 0}},
         {5, 0},
         0,
         std::nullopt},
        {"two quick taps are no pinch",
         {{'d', 1, 0, 0}, {'d', 2, 100, 0}, {'u', 1, 0, 0}, {'u', 2, 100, 0}},
         {0, 0},
         0,
         std::nullopt},
        {"a third finger is ignored",
         {{'d', 1, 0, 0}, {'d', 2, 100, 0}, {'d', 3, 500, 500}, {'m', 3, 900, 900}, {'u', 3, 900, 900}},
         {0, 0},
         0,
         std::nullopt},
        {"a cancelled touch taps not", {{'d', 1, 50, 60}, {'c', 0, 0, 0}, {'u', 1, 50, 60}}, {0, 0}, 0, std::nullopt},
        {"a lift of a finger never seen", {{'u', 4, 50, 60}}, {0, 0}, 0, std::nullopt},
    };
    for (const GestureCase& gesture : cases) {
        const TouchFrame frame = play(gesture.events);
        EXPECT_FLOAT_EQ(frame.drag.x, gesture.drag.x) << gesture.what;
        EXPECT_FLOAT_EQ(frame.drag.y, gesture.drag.y) << gesture.what;
        EXPECT_FLOAT_EQ(frame.notches, gesture.notches) << gesture.what;
        ASSERT_EQ(frame.tap.has_value(), gesture.tap.has_value()) << gesture.what;
        if (gesture.tap) {
            EXPECT_FLOAT_EQ(frame.tap->x, gesture.tap->x) << gesture.what;
            EXPECT_FLOAT_EQ(frame.tap->y, gesture.tap->y) << gesture.what;
        }
    }
}

TEST(BrowserTouch, TheSlopIsInCssPixels) {
    // 20 game pixels are 7 CSS pixels on a phone that shows the game at a third of its size: a tap.
    EXPECT_TRUE(play({{'d', 1, 50, 60}, {'m', 1, 70, 60}, {'u', 1, 70, 60}}, 3.0f).tap.has_value());
    EXPECT_FALSE(play({{'d', 1, 50, 60}, {'m', 1, 70, 60}, {'u', 1, 70, 60}}, 1.0f).tap.has_value());
}

TEST(BrowserTouch, ATapActsOnTheRoomItLandsOn) {
    // The cursor on cell (2, 1) of rooms 640 x 480: that room spans x 1280..1920, y 480..960.
    const std::vector<std::pair<Vector2, TapAction>> taps = {
        {{1300, 500}, TapAction::Overview}, {{1919, 959}, TapAction::Overview}, {{1500, 479}, TapAction::Up},
        {{1500, 960}, TapAction::Down},     {{1279, 700}, TapAction::Left},     {{1920, 700}, TapAction::Right},
        {{1279, 479}, TapAction::None},     {{3000, 700}, TapAction::None},     {{-5, -5}, TapAction::None},
    };
    for (const auto& [world, action] : taps) {
        EXPECT_EQ(tapAction(world, {2, 1}, 640, 480), action) << world.x << ", " << world.y;
    }
    EXPECT_EQ(tapAction({1300, 500}, {2, 1}, 0, 0), TapAction::None);
}
