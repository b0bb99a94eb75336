// Input as a web browser reports it, turned into what the desktop's raylib reports, so that the
// game's rules apply unchanged in the page: the wheel's notches, and touch as gestures.
#pragma once

#include <optional>

#include <raylib.h>

#include "dungeon/grid.h"

// How a wheel event measures its delta (the DOM's WheelEvent.deltaMode).
enum class WheelDeltaMode { Pixels = 0, Lines = 1, Pages = 2 };

// One notch of a mouse wheel in each delta mode: what Chromium sends for one notch in pixels,
// what Firefox sends in lines, and a page as one notch.
inline constexpr double kWheelPixelsPerNotch = 100.0;
inline constexpr double kWheelLinesPerNotch = 3.0;

// Gathers a browser's wheel events into the desktop's notches. A wheel's click sends one event of
// about a notch, whatever its exact size: it counts as the nearest whole number of notches, at least
// one. A touchpad sends many small deltas: they add up, and each whole notch they make counts once,
// the rest kept for the next events. A turn the other way starts the sum afresh.
class WheelNotches {
public:
    // One event's vertical delta in the browser's sign (positive scrolls the page down).
    void add(double delta, WheelDeltaMode mode);
    // The notches gathered since the last take, in the desktop's sign (positive zooms in, as the
    // wheel turned away from the player); the sum of small deltas keeps what made no whole notch.
    float take();

private:
    double smallDeltas = 0.0;  // in notches, the desktop's sign
    double notches = 0.0;
};

// --- Touch ---

// A finger that moves less than this far (in CSS pixels, the size a finger has on any screen)
// between touching and lifting taps; one that moves further drags.
inline constexpr float kTapSlop = 10.0f;
// Two fingers spread to this many times their distance zoom in one notch, as the wheel's; pinched
// to its inverse, they zoom out one.
inline constexpr float kPinchNotchRatio = 1.25f;

// What the fingers did since the last take, in the game's screen pixels.
struct TouchFrame {
    Vector2 drag{0.0f, 0.0f};    // as the mouse movement of a drag that would make it
    float notches = 0.0f;        // the pinch, as wheel notches (positive zooms in)
    std::optional<Vector2> tap;  // where a finger tapped (the last tap, where there were several)
};

// Turns a browser's touch events into gestures: one finger drags, or taps where it lifts without
// having moved; two fingers pinch (in notches) and pan (by their midpoint). A gesture that ever had
// two fingers ends with no tap, and the finger left after a pinch drags on from where it is. Further
// fingers are ignored. Positions are in the game's screen pixels; `scale` is how many of them one
// CSS pixel of the page makes.
class TouchGestures {
public:
    void down(int id, Vector2 at, float scale);
    void move(int id, Vector2 at, float scale);
    void up(int id, Vector2 at, float scale);
    // The browser took the touches away (touchcancel): the gesture ends with no tap.
    void cancel();
    TouchFrame take();

private:
    struct Finger {
        int id = 0;
        Vector2 start{0.0f, 0.0f};
        Vector2 at{0.0f, 0.0f};
    };
    Finger* finger(int id);
    void movePair(int id, Vector2 at);

    Finger fingers[2];
    int count = 0;
    bool dragging = false;  // the gesture is no tap any more
    double pinchNotches = 0.0;
    TouchFrame pending;
};

// What a tap does, by where it lands relative to the current room: there it shows the whole dungeon
// (Space), on a room beside it moves there (its arrow key), elsewhere nothing.
enum class TapAction { None, Overview, Up, Down, Left, Right };
TapAction tapAction(Vector2 world, GridPosition cursor, int roomWidth, int roomHeight);

// The buttons on the page for what has no gesture, pressed since the last frame.
struct PageButtons {
    bool regenerate = false;  // R
    bool overview = false;    // Space
    bool help = false;        // F1
};
