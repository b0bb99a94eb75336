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
