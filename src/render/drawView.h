// The part of the world that the current render target shows, read from raylib's current
// projection and model-view matrices (the camera's 2D mode included), so that drawing can skip
// whatever lies outside it.
#pragma once

#include <raylib.h>

// The axis-aligned world rectangle that covers everything the current target can show.
Rectangle currentWorldView();

// Of the current target's pixel columns, and of its rows, the larger share whose centres fall within
// `margin` world units of a whole world unit through the current transform (rotation aside). Layers
// lie on whole world units, so such a pixel samples a texel border, where which of the two texels it
// shows depends on the rounding of its texture coordinate: drawing from another texture (an atlas)
// may then pick the other one. At zoom 1 with a target on half units, every pixel does.
float currentTexelBorderShare(float margin);

// Beyond this share the layers are drawn from their own textures, as only that gives the same pixels.
inline constexpr float kBatchedBorderShare = 0.02f;
// Texture coordinates round within about a 256th of a texel; a wider margin keeps clear of that.
inline constexpr float kTexelBorderMargin = 1.0f / 128.0f;

// True when the two rectangles share more than an edge, with `margin` world units of slack.
bool overlaps(const Rectangle& a, const Rectangle& b, float margin);
