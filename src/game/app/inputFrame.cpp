#include "app/inputFrame.h"

#include <cmath>

#ifdef __EMSCRIPTEN__
#include "app/webLoop.h"
#endif

namespace {

// raylib numbers its gamepads from 0; it keeps at most this many.
constexpr int kGamepadSlots = 4;

// --- Reading raylib ---

GamepadState readGamepad() {
    GamepadState pad;
    int gamepad = 0;
    while (gamepad < kGamepadSlots && !IsGamepadAvailable(gamepad)) ++gamepad;
    if (gamepad == kGamepadSlots) return pad;
    pad.present = true;
    pad.dpadUpPressed = IsGamepadButtonPressed(gamepad, GAMEPAD_BUTTON_LEFT_FACE_UP);
    pad.dpadDownPressed = IsGamepadButtonPressed(gamepad, GAMEPAD_BUTTON_LEFT_FACE_DOWN);
    pad.dpadLeftPressed = IsGamepadButtonPressed(gamepad, GAMEPAD_BUTTON_LEFT_FACE_LEFT);
    pad.dpadRightPressed = IsGamepadButtonPressed(gamepad, GAMEPAD_BUTTON_LEFT_FACE_RIGHT);
    pad.southPressed = IsGamepadButtonPressed(gamepad, GAMEPAD_BUTTON_RIGHT_FACE_DOWN);
    pad.northPressed = IsGamepadButtonPressed(gamepad, GAMEPAD_BUTTON_RIGHT_FACE_UP);
    pad.leftShoulderPressed = IsGamepadButtonPressed(gamepad, GAMEPAD_BUTTON_LEFT_TRIGGER_1);
    pad.rightShoulderPressed = IsGamepadButtonPressed(gamepad, GAMEPAD_BUTTON_RIGHT_TRIGGER_1);
    pad.leftStick = {GetGamepadAxisMovement(gamepad, GAMEPAD_AXIS_LEFT_X),
                     GetGamepadAxisMovement(gamepad, GAMEPAD_AXIS_LEFT_Y)};
    pad.rightStick = {GetGamepadAxisMovement(gamepad, GAMEPAD_AXIS_RIGHT_X),
                      GetGamepadAxisMovement(gamepad, GAMEPAD_AXIS_RIGHT_Y)};
    return pad;
}

// --- The left stick as arrow keys ---

// How far the stick leans toward a side: its deflection along that side's direction.
float leaning(Vector2 stick, StickHold side) {
    switch (side) {
        case StickHold::Up:
            return -stick.y;
        case StickHold::Down:
            return stick.y;
        case StickHold::Left:
            return -stick.x;
        case StickHold::Right:
            return stick.x;
        case StickHold::Centre:
            break;
    }
    return 0.0f;
}

// The side the stick is pushed to, by its larger axis, or Centre inside the engage circle.
StickHold pushedSide(Vector2 stick) {
    if (!(std::hypot(stick.x, stick.y) >= kStickEngage)) return StickHold::Centre;
    if (std::fabs(stick.x) >= std::fabs(stick.y)) return stick.x > 0.0f ? StickHold::Right : StickHold::Left;
    return stick.y > 0.0f ? StickHold::Down : StickHold::Up;
}

// The hold after this frame; a side newly held is the step of this frame.
StickHold nextHold(Vector2 stick, StickHold heldBefore) {
    if (heldBefore != StickHold::Centre && leaning(stick, heldBefore) >= kStickRelease) return heldBefore;
    return pushedSide(stick);
}

void pressArrow(InputFrame& frame, StickHold side) {
    frame.upPressed = frame.upPressed || side == StickHold::Up;
    frame.downPressed = frame.downPressed || side == StickHold::Down;
    frame.leftPressed = frame.leftPressed || side == StickHold::Left;
    frame.rightPressed = frame.rightPressed || side == StickHold::Right;
}

// --- The right stick as a drag ---

// The drag of one frame: the stick's deflection beyond the dead zone, rescaled to start from zero
// there, at kStickDragSpeed per second. Pushing right shows what lies to the right, which a drag
// makes by moving the mouse to the left.
Vector2 stickDrag(Vector2 stick, float frameTime) {
    const float deflection = std::hypot(stick.x, stick.y);
    if (!(deflection > kStickPanDeadZone) || !(frameTime > 0.0f)) return {0.0f, 0.0f};
    const float reach = std::fmin(deflection, 1.0f);
    const float scale = (reach - kStickPanDeadZone) / (1.0f - kStickPanDeadZone) / deflection;
    const float pixels = kStickDragSpeed * frameTime * scale;
    return {-stick.x * pixels, -stick.y * pixels};
}

}  // namespace

InputFrame InputFrame::read(StickHold heldBefore) {
    InputFrame frame;
#ifdef __EMSCRIPTEN__
    // raylib takes a browser's wheel delta (100 pixels a notch, the page's sign) as notches.
    frame.wheel = browserWheel().take();
#else
    frame.wheel = GetMouseWheelMove();
#endif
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
    addGamepad(frame, readGamepad(), heldBefore, GetFrameTime());
#ifdef __EMSCRIPTEN__
    addTouch(frame, browserTouch().take(), takePageButtons());
#endif
    return frame;
}

void addTouch(InputFrame& frame, const TouchFrame& touch, const PageButtons& buttons) {
    frame.wheel += touch.notches;
    frame.touchDrag.x += touch.drag.x;
    frame.touchDrag.y += touch.drag.y;
    if (touch.tap) {
        frame.tapped = true;
        frame.tapPoint = *touch.tap;
    }
    frame.regeneratePressed = frame.regeneratePressed || buttons.regenerate;
    frame.spacePressed = frame.spacePressed || buttons.overview;
    frame.helpPressed = frame.helpPressed || buttons.help;
}

void addTap(InputFrame& frame, TapAction action) {
    frame.spacePressed = frame.spacePressed || action == TapAction::Overview;
    frame.upPressed = frame.upPressed || action == TapAction::Up;
    frame.downPressed = frame.downPressed || action == TapAction::Down;
    frame.leftPressed = frame.leftPressed || action == TapAction::Left;
    frame.rightPressed = frame.rightPressed || action == TapAction::Right;
}

void addGamepad(InputFrame& frame, const GamepadState& pad, StickHold heldBefore, float frameTime) {
    if (!pad.present) return;
    frame.upPressed = frame.upPressed || pad.dpadUpPressed;
    frame.downPressed = frame.downPressed || pad.dpadDownPressed;
    frame.leftPressed = frame.leftPressed || pad.dpadLeftPressed;
    frame.rightPressed = frame.rightPressed || pad.dpadRightPressed;
    frame.leftStickHold = nextHold(pad.leftStick, heldBefore);
    if (frame.leftStickHold != heldBefore) pressArrow(frame, frame.leftStickHold);
    frame.spacePressed = frame.spacePressed || pad.southPressed;
    frame.regeneratePressed = frame.regeneratePressed || pad.northPressed;
    frame.wheel += static_cast<float>(pad.rightShoulderPressed) - static_cast<float>(pad.leftShoulderPressed);
    frame.stickDrag = stickDrag(pad.rightStick, frameTime);
}
