// Whether a game can show its window: the driver the video library chose, against what the
// environment named.
#include <gtest/gtest.h>

#include "app/displayCheck.h"

TEST(DisplayCheck, RefusesTheDriversThatDrawNowhereUnlessAskedForByName) {
    struct Case {
        const char* what;
        DisplaySetting setting;
        // Empty when no driver started at all, which differs from a driver that started but draws
        // off-screen.
        std::optional<std::string> chosenDriver;
        // Empty when the window can be shown.
        std::optional<std::string> reason;
    };
    const std::optional<std::string> none;
    // The setting holds the X display, the Wayland display and the drivers asked for, in that
    // order. The request is matched as a comma-separated list of whole names, ignoring case:
    // "x11,OffScreen" accepts offscreen, while "off" does not. The request is quoted in the reason
    // when no driver started, as for "x11" with an empty chosen driver, but not when SDL fell back
    // to offscreen.
    const Case cases[] = {
        {"an X display", {":0", "", ""}, "x11", none},
        {"a Wayland display", {"", "wayland-0", ""}, "wayland", none},
        {"x11 asked for and reached", {":0", "", "x11"}, "x11", none},
        {"no display: SDL falls back to off-screen", {"", "", ""}, "offscreen", "DISPLAY is not set"},
        {"an X display that does not exist", {":93", "", ""}, "offscreen", "the display \":93\" cannot be reached"},
        {"a Wayland display that does not exist",
         {"", "wayland-9", ""},
         "offscreen",
         "the Wayland display \"wayland-9\" cannot be reached"},
        {"the dummy driver, not asked for", {"", "", ""}, "dummy", "DISPLAY is not set"},
        {"off-screen asked for by name", {"", "", "offscreen"}, "offscreen", none},
        {"off-screen in a list, in other letters", {"", "", "x11,OffScreen"}, "offscreen", none},
        {"dummy asked for", {":93", "", "dummy"}, "dummy", none},
        {"a list naming another driver only", {"", "", "x11,wayland"}, "offscreen", "DISPLAY is not set"},
        {"a name that only begins like the driver", {"", "", "off"}, "offscreen", "DISPLAY is not set"},
        {"x11 asked for, no display: no driver starts",
         {"", "", "x11"},
         none,
         "DISPLAY is not set (SDL_VIDEODRIVER asks for \"x11\")"},
        {"x11 asked for, a display that does not exist",
         {":93", "", "x11"},
         none,
         "the display \":93\" cannot be reached (SDL_VIDEODRIVER asks for \"x11\")"},
        {"no driver at all", {":93", "", ""}, none, "the display \":93\" cannot be reached"},
        {"a display name with a control character",
         {":9\x1b[2J", "", ""},
         "offscreen",
         "the display \":9\\u001b[2J\" cannot be reached"},
    };
    // Comparing optionals checks both whether there is a reason and its exact text.
    for (const Case& c : cases) EXPECT_EQ(noWindowReason(c.setting, c.chosenDriver), c.reason) << c.what;
}
