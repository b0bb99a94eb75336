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
