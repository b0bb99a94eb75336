// What the player did in one frame, read from raylib once so that the rules applying it can be
// driven by hand in tests. A gamepad, where one is present, adds to the same fields as the keys.
#pragma once

#include <raylib.h>

#include "app/browserInput.h"

// One gamepad as raylib reports it in a frame: buttons pressed this frame, and the sticks' axes
// from -1 to 1 (y grows downward).
struct GamepadState {
    bool present = false;
    bool dpadUpPressed = false;
    bool dpadDownPressed = false;
    bool dpadLeftPressed = false;
    bool dpadRightPressed = false;
    bool southPressed = false;  // A on an Xbox pad, Cross on a PlayStation pad
    bool northPressed = false;  // Y, Triangle
    bool leftShoulderPressed = false;
    bool rightShoulderPressed = false;
    Vector2 leftStick{0.0f, 0.0f};
    Vector2 rightStick{0.0f, 0.0f};
};

// The side the left stick holds the cursor toward. A step is taken when the stick is pushed to a
// side, and not again until it has come back (or turned to another side), as one key press.
enum class StickHold { Centre, Up, Down, Left, Right };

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
    // The right stick's pan, as the mouse movement of a drag that would make it, in screen pixels.
    Vector2 stickDrag{0.0f, 0.0f};
    // Where the left stick holds after this frame; the next frame's read starts from it.
    StickHold leftStickHold = StickHold::Centre;
    // Touch (in a browser): the drag of one or two fingers, as the mouse movement of a drag that
    // would make it, and where a finger tapped (the game turns a tap into a key, see addTap).
    Vector2 touchDrag{0.0f, 0.0f};
    bool tapped = false;
    Vector2 tapPoint{0.0f, 0.0f};

    // Reads the keys, the mouse and the first gamepad present; heldBefore is the previous frame's
    // leftStickHold.
    static InputFrame read(StickHold heldBefore = StickHold::Centre);
};

// Full deflection of the right stick pans as a drag of this many screen pixels per second.
inline constexpr float kStickDragSpeed = 1200.0f;
// The left stick steps once it is pushed this far, and lets go once it is back under kStickRelease
// toward the side it holds: the gap keeps a trembling stick from stepping twice.
inline constexpr float kStickEngage = 0.5f;
inline constexpr float kStickRelease = 0.3f;
// The right stick pans only beyond this deflection, and from zero speed there.
inline constexpr float kStickPanDeadZone = 0.15f;

// Adds what the gamepad did to a frame read from the keys and the mouse: the D-pad and the left
// stick as the arrow keys, the south button as Space, the north button as R, the shoulders as one
// wheel notch out (left) or in (right), the right stick as a drag scaled by the frame time. A pad
// that is not present changes nothing.
void addGamepad(InputFrame& frame, const GamepadState& pad, StickHold heldBefore, float frameTime);

// Adds what the fingers and the page's buttons did: the pinch to the wheel, the drag, the tap's
// point, and each button as its key (new dungeon R, whole dungeon Space, help F1).
void addTouch(InputFrame& frame, const TouchFrame& touch, const PageButtons& buttons);
// Presses the key a tap stands for (see tapAction).
void addTap(InputFrame& frame, TapAction action);
