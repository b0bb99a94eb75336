// How a game's window presents itself to the desktop: the class by which docks match it with its
// menu entry (the entry's StartupWMClass), and its icon.
#pragma once

#include <span>
#include <string>

struct WindowIdentity {
    std::string windowClass;                 // WM_CLASS on X11, the app id on Wayland
    std::span<const unsigned char> iconPng;  // a PNG file's bytes

    static WindowIdentity mainProgram();
    static WindowIdentity fixedProgram();
};

// Names the class of the window about to be opened; SDL reads it as the window opens, and would
// otherwise take the executable's file name.
void nameWindowClass(const std::string& windowClass);

// Gives the open window the icon of these PNG bytes. Returns false, leaving the window's icon as
// it was, when they are not a picture.
bool showWindowIcon(std::span<const unsigned char> png);
