// The part of the world that the current render target shows, read from raylib's current
// projection and model-view matrices (the camera's 2D mode included), so that drawing can skip
// whatever lies outside it.
#pragma once

#include <raylib.h>

// The axis-aligned world rectangle that covers everything the current target can show.
Rectangle currentWorldView();

// True when the two rectangles share more than an edge, with `margin` world units of slack.
bool overlaps(const Rectangle& a, const Rectangle& b, float margin);
