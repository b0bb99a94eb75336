// Whether the game's window can be shown to the player at all: without a reachable display the
// video library falls back to drivers that draw nowhere, and the game would run unseen forever.
#pragma once

#include <optional>
#include <string>

// What the environment names as the display the window would open on.
struct DisplaySetting {
    std::string display;           // DISPLAY (X11)
    std::string waylandDisplay;    // WAYLAND_DISPLAY
    std::string requestedDrivers;  // SDL_VIDEODRIVER: the video drivers asked for by name, comma-separated

    static DisplaySetting fromEnvironment();
};

// Why no window can be shown when the video library started `chosenDriver` (nothing when it could
// start none) for this setting; nothing when the window can be shown. The drivers that draw
// nowhere (off-screen, dummy) are taken only when asked for by name, as tests do.
std::optional<std::string> noWindowReason(const DisplaySetting& setting,
                                          const std::optional<std::string>& chosenDriver);

// Asks the video library, before the window opens, which driver it would start here: the reason no
// window can be shown, or nothing. Nothing where the game does not open its window through SDL.
std::optional<std::string> whyNoWindowCanOpen();

// Why the window asked for did not open, once it was asked for; nothing when it is open.
std::optional<std::string> whyTheWindowDidNotOpen();

// The one line a game writes on standard error when it ends for want of a window.
std::string noWindowLine(const std::string& program, const std::string& reason);
