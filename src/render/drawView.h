// The frame view: what one frame shows, computed once per frame from the camera and the target it
// draws into, and handed down, next to the frame time, to everything that draws. Drawing skips
// whatever lies outside it and draws from the atlas only where that gives the same pixels; nothing
// reads either back from the graphics state.
#pragma once

#include <raylib.h>

// The camera of a frame drawn without a 2D mode: world units are the target's pixels.
inline constexpr Camera2D kIdentityCamera{{0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 1.0f};

struct FrameView {
    Camera2D camera = kIdentityCamera;  // the camera of the frame's 2D mode
    int targetWidth = 0;                // pixels of the target drawn into
    int targetHeight = 0;
    unsigned int framebuffer = 0;  // the target's framebuffer object; 0 for the window
    // The axis-aligned world rectangle the target shows; everything where the camera has no inverse.
    Rectangle world{0.0f, 0.0f, 0.0f, 0.0f};
    // Few pixel centres fall on texel borders, so layers may be drawn from the atlas (see below).
    bool batched = true;

    // The transforms raylib draws the frame through: BeginMode2D's, and the target's projection.
    Matrix modelview() const;
    Matrix projection() const;
};

// Everything a frame through `camera` into a target of that size needs, computed at once.
FrameView frameViewOf(const Camera2D& camera, int targetWidth, int targetHeight, unsigned int framebuffer = 0);
// The same frame view, reused when the camera and the target are those it was computed for.
bool sameFrame(const FrameView& view, const Camera2D& camera, int targetWidth, int targetHeight,
               unsigned int framebuffer = 0);

// Whether a frame is batched: of the target's pixel columns, and of its rows, the larger share
// whose centres fall within kTexelBorderMargin world units of a whole world unit (rotation aside)
// must stay below kBatchedBorderShare. Layers lie on whole world units, so such a pixel samples a
// texel border, where which of the two texels it shows depends on the rounding of its texture
// coordinate: drawing from another texture (an atlas) may then pick the other one. At zoom 1 with a
// target on half units, every pixel does.
// Beyond this share the layers are drawn from their own textures, as only that gives the same pixels.
inline constexpr float kBatchedBorderShare = 0.02f;
// Texture coordinates round within about a 256th of a texel; a wider margin keeps clear of that.
inline constexpr float kTexelBorderMargin = 1.0f / 128.0f;

// True when the two rectangles share more than an edge, with `margin` world units of slack.
bool overlaps(const Rectangle& a, const Rectangle& b, float margin);
