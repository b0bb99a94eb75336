// Input as a web browser reports it, turned into what the desktop's raylib reports, so that the
// game's rules apply unchanged in the page.
#pragma once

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
