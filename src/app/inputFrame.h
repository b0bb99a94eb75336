// What the player did in one frame, read from raylib once so that the rules applying it can be
// driven by hand in tests.
#pragma once

#include <raylib.h>

struct InputFrame {
    float wheel = 0.0f;              // wheel movement, in notches
    Vector2 mouseDelta{0.0f, 0.0f};  // mouse movement, in screen pixels
    bool leftButtonDown = false;
    bool downPressed = false;
    bool upPressed = false;
    bool leftPressed = false;
    bool rightPressed = false;
    bool spacePressed = false;
    bool regeneratePressed = false;  // R
    bool rebuildPressed = false;     // Shift+R, or a watched file changed
    bool helpPressed = false;        // F1
    bool fullscreenPressed = false;  // F11

    static InputFrame read();
};
