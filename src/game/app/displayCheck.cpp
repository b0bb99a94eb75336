#include "app/displayCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include <raylib.h>
#if defined(PLATFORM_DESKTOP_SDL)
#include <SDL.h>
#endif

#include "core/printable.h"

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// SDL matches the names of SDL_VIDEODRIVER's list without regard to case.
bool asked(const std::string& requestedDrivers, std::string_view driver) {
    std::string_view rest = requestedDrivers;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (sameName(rest.substr(0, comma), driver)) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

// Which display the environment names, for the reason of a failure.
std::string displayNamed(const DisplaySetting& setting) {
    if (!setting.display.empty()) return "the display \"" + printable(setting.display) + "\"";
    if (!setting.waylandDisplay.empty()) return "the Wayland display \"" + printable(setting.waylandDisplay) + "\"";
    return "";
}

}  // namespace

DisplaySetting DisplaySetting::fromEnvironment() {
    return DisplaySetting{environmentValue("DISPLAY"), environmentValue("WAYLAND_DISPLAY"),
                          environmentValue("SDL_VIDEODRIVER")};
}

std::optional<std::string> noWindowReason(const DisplaySetting& setting,
                                          const std::optional<std::string>& chosenDriver) {
    if (chosenDriver) {
        const bool drawsNowhere = sameName(*chosenDriver, "offscreen") || sameName(*chosenDriver, "dummy");
        if (!drawsNowhere || asked(setting.requestedDrivers, *chosenDriver)) return std::nullopt;
    }
    const std::string display = displayNamed(setting);
    std::string reason = display.empty() ? "DISPLAY is not set" : display + " cannot be reached";
    if (!chosenDriver && !setting.requestedDrivers.empty()) {
        reason += " (SDL_VIDEODRIVER asks for \"" + printable(setting.requestedDrivers) + "\")";
    }
    return reason;
}

std::optional<std::string> whyNoWindowCanOpen() {
#if defined(PLATFORM_DESKTOP_SDL)
    const DisplaySetting setting = DisplaySetting::fromEnvironment();
    // SDL tries Wayland only after X11 failed, and the Wayland library writes an error of its own
    // when it has no way in at all; it is left out then, which changes no outcome.
    const bool waylandUnreachable = setting.waylandDisplay.empty() && environmentValue("WAYLAND_SOCKET").empty() &&
                                    environmentValue("XDG_RUNTIME_DIR").empty();
    if (setting.requestedDrivers.empty() && waylandUnreachable) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
    // Started and stopped again, so that the graphics library starts the video library just as it
    // would have without this question.
    std::optional<std::string> driver;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const char* name = SDL_GetCurrentVideoDriver();
        driver = name == nullptr ? std::string() : std::string(name);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return noWindowReason(setting, driver);
#else
    return std::nullopt;
#endif
}

std::optional<std::string> whyTheWindowDidNotOpen() {
    if (IsWindowReady()) return std::nullopt;
    const std::string display = displayNamed(DisplaySetting::fromEnvironment());
    return "the graphics library could not open an OpenGL window on " + (display.empty() ? "this display" : display);
}

std::string noWindowLine(const std::string& program, const std::string& reason) {
    const std::string name = printable(program);
    return name + ": no window can be shown: " + reason +
           "; play in a desktop session, or on a virtual display: xvfb-run -a " + name + "\n";
}
