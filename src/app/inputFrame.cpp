#include "app/inputFrame.h"

InputFrame InputFrame::read() {
    InputFrame frame;
    frame.wheel = GetMouseWheelMove();
    frame.leftButtonDown = IsMouseButtonDown(MOUSE_BUTTON_LEFT);
    frame.mouseDelta = GetMouseDelta();
    frame.downPressed = IsKeyPressed(KEY_DOWN);
    frame.upPressed = IsKeyPressed(KEY_UP);
    frame.leftPressed = IsKeyPressed(KEY_LEFT);
    frame.rightPressed = IsKeyPressed(KEY_RIGHT);
    frame.spacePressed = IsKeyPressed(KEY_SPACE);
    // R builds a new dungeon; with Shift held it builds the same one again.
    const bool shift = IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT);
    const bool r = IsKeyPressed(KEY_R);
    frame.regeneratePressed = r && !shift;
    frame.rebuildPressed = r && shift;
    frame.helpPressed = IsKeyPressed(KEY_F1);
    frame.fullscreenPressed = IsKeyPressed(KEY_F11);
    return frame;
}
