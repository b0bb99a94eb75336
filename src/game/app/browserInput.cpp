#include "app/browserInput.h"

#include <cmath>

void WheelNotches::add(double delta, WheelDeltaMode mode) {
    double inNotches = -delta;
    switch (mode) {
        case WheelDeltaMode::Pixels:
            inNotches /= kWheelPixelsPerNotch;
            break;
        case WheelDeltaMode::Lines:
            inNotches /= kWheelLinesPerNotch;
            break;
        case WheelDeltaMode::Pages:
            break;
    }
    if (!std::isfinite(inNotches) || inNotches == 0.0) return;
    // From half a notch on, an event is a wheel's click.
    if (std::fabs(inNotches) >= 0.5) {
        notches += std::copysign(std::fmax(1.0, std::round(std::fabs(inNotches))), inNotches);
        smallDeltas = 0.0;
        return;
    }
    if (smallDeltas * inNotches < 0.0) smallDeltas = 0.0;
    smallDeltas += inNotches;
    // A sum of many small deltas may fall a rounding error short of the notch it makes.
    const double whole = std::trunc(smallDeltas + std::copysign(1e-9, smallDeltas));
    notches += whole;
    smallDeltas -= whole;
}

float WheelNotches::take() {
    const double taken = notches;
    notches = 0.0;
    return static_cast<float>(taken);
}

// --- Touch ---

namespace {

float distance(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

Vector2 midpoint(Vector2 a, Vector2 b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

}  // namespace

TouchGestures::Finger* TouchGestures::finger(int id) {
    for (int i = 0; i < count; ++i) {
        if (fingers[i].id == id) return &fingers[i];
    }
    return nullptr;
}

void TouchGestures::down(int id, Vector2 at, float) {
    if (count == 2 || finger(id) != nullptr) return;
    fingers[count++] = Finger{id, at, at};
    // A second finger makes a pinch: the gesture can no longer be a tap.
    if (count == 2) dragging = true;
}

void TouchGestures::move(int id, Vector2 at, float scale) {
    Finger* moved = finger(id);
    if (moved == nullptr) return;
    if (count == 2) {
        movePair(id, at);
        return;
    }
    if (!dragging && distance(moved->start, at) > kTapSlop * scale) {
        // The drag counts the whole way from the touch, the steps inside the slop too.
        dragging = true;
        moved->at = moved->start;
    }
    if (dragging) {
        pending.drag.x += at.x - moved->at.x;
        pending.drag.y += at.y - moved->at.y;
    }
    moved->at = at;
}

void TouchGestures::movePair(int id, Vector2 at) {
    const Vector2 before = midpoint(fingers[0].at, fingers[1].at);
    const float apartBefore = distance(fingers[0].at, fingers[1].at);
    finger(id)->at = at;
    const Vector2 after = midpoint(fingers[0].at, fingers[1].at);
    const float apartAfter = distance(fingers[0].at, fingers[1].at);
    pending.drag.x += after.x - before.x;
    pending.drag.y += after.y - before.y;
    if (apartBefore > 0.0f && apartAfter > 0.0f) {
        pinchNotches += std::log(apartAfter / apartBefore) / std::log(kPinchNotchRatio);
        // A rounding error short of a whole notch still makes it.
        const double whole = std::trunc(pinchNotches + std::copysign(1e-6, pinchNotches));
        pending.notches += static_cast<float>(whole);
        pinchNotches -= whole;
    }
}

void TouchGestures::up(int id, Vector2 at, float scale) {
    Finger* lifted = finger(id);
    if (lifted == nullptr) return;
    if (count == 1) {
        move(id, at, scale);
        if (!dragging) pending.tap = at;
        count = 0;
        dragging = false;
        pinchNotches = 0.0;
        return;
    }
    // One of two lifts: the other drags on from where it is.
    if (lifted == &fingers[0]) fingers[0] = fingers[1];
    count = 1;
    pinchNotches = 0.0;
}

void TouchGestures::cancel() {
    count = 0;
    dragging = false;
    pinchNotches = 0.0;
}

TouchFrame TouchGestures::take() {
    TouchFrame taken = pending;
    pending = TouchFrame{};
    return taken;
}

TapAction tapAction(Vector2 world, GridPosition cursor, int roomWidth, int roomHeight) {
    if (roomWidth <= 0 || roomHeight <= 0 || !std::isfinite(world.x) || !std::isfinite(world.y)) {
        return TapAction::None;
    }
    // Cells counted from the cursor's, in doubles: a far tap must not overflow an int.
    const double column = std::floor(static_cast<double>(world.x) / roomWidth) - cursor.x;
    const double row = std::floor(static_cast<double>(world.y) / roomHeight) - cursor.y;
    if (column == 0.0 && row == 0.0) return TapAction::Overview;
    constexpr TapAction kStepTaps[kSideCount] = {TapAction::Up, TapAction::Right, TapAction::Down, TapAction::Left};
    for (const Side side : kSides) {
        const GridStep step = kSideSteps[sideIndex(side)];
        if (column == step.dx && row == step.dy) return kStepTaps[sideIndex(side)];
    }
    return TapAction::None;
}
