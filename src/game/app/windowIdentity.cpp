#include "app/windowIdentity.h"

#include <climits>
#include <cstdlib>

#include <raylib.h>
#if defined(PLATFORM_DESKTOP_SDL)
#include <SDL.h>
#endif

#include "app/iconArt.h"

namespace {

// Hands an 8-bit RGBA picture to the open window.
bool setIcon(const Image& icon) {
#if defined(PLATFORM_DESKTOP_SDL)
    // raylib's SDL backend (6.0) describes RGBA bytes to SDL as a packed RGBA8888 word, which swaps
    // the channels on a little-endian machine: SDL is given the bytes in their own order here.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (window == nullptr) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data, icon.width, icon.height, 32, icon.width * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return false;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
    return true;
#else
    SetWindowIcon(icon);
    return true;
#endif
}

}  // namespace

// The classes are the names of the menu entries' files, cairnholt.desktop and
// cairnholt-fixed.desktop, which is what a desktop matches first.
WindowIdentity WindowIdentity::mainProgram() { return WindowIdentity{"cairnholt", mainIconPng()}; }

WindowIdentity WindowIdentity::fixedProgram() { return WindowIdentity{"cairnholt-fixed", fixedIconPng()}; }

void nameWindowClass(const std::string& windowClass) {
    // Set over any value inherited from the environment: the menu entries name these classes.
    setenv("SDL_VIDEO_X11_WMCLASS", windowClass.c_str(), 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", windowClass.c_str(), 1);
}

bool showWindowIcon(std::span<const unsigned char> png) {
    if (png.empty() || png.size() > static_cast<std::size_t>(INT_MAX)) return false;
    Image icon = LoadImageFromMemory(".png", png.data(), static_cast<int>(png.size()));
    if (icon.data == nullptr) return false;
    ImageFormat(&icon, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    const bool shown = icon.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 && setIcon(icon);
    UnloadImage(icon);
    return shown;
}
