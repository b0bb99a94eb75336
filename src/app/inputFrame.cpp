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
    frame.regeneratePressed = IsKeyPressed(KEY_R);
    frame.fullscreenPressed = IsKeyPressed(KEY_F11);
    return frame;
}
