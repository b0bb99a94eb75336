// The frame view: what one frame shows, computed once per frame from the camera and the target it
// draws into, and handed down, next to the frame time, to everything that draws. Drawing skips
// whatever lies outside it; nothing reads it back from the graphics state.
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

    // The transforms raylib draws the frame through: BeginMode2D's, and the target's projection.
    Matrix modelview() const;
    Matrix projection() const;
};

// Everything a frame through `camera` into a target of that size needs, computed at once.
FrameView frameViewOf(const Camera2D& camera, int targetWidth, int targetHeight, unsigned int framebuffer = 0);
// The same frame view, reused when the camera and the target are those it was computed for.
bool sameFrame(const FrameView& view, const Camera2D& camera, int targetWidth, int targetHeight,
               unsigned int framebuffer = 0);

// What one drawing pass covers: the world rectangle it draws into and the pixel grid it samples, so
// that layers outside the rectangle, or too small to hold any pixel centre of the grid, are skipped
// (they would give the pass no fragment). The grid's pixel corners lie at gridOrigin + n / zoom.
struct DrawClip {
    Rectangle world{0.0f, 0.0f, 0.0f, 0.0f};
    float zoom = 1.0f;  // pixels per world unit
    Vector2 gridOrigin{0.0f, 0.0f};
};

// The pass of a whole frame: its world rectangle, and the pixel grid of its camera (rotation aside).
DrawClip clipOf(const FrameView& view);

// True unless the span of `length` world units from `start` surely holds no pixel centre of a grid of
// `zoom` pixels per world unit whose pixel corners lie at origin + n / zoom. Spans within a
// hundredth of a pixel of a centre count as holding it, so that rounding on the GPU cannot give a
// fragment the test has skipped.
bool holdsPixelCentre(float start, float length, float origin, float zoom);

// Within this margin (world units) of a texel border, nearest-texel sampling has no single answer:
// the texture coordinate's rounding picks either neighbour, and both are right. Texture coordinates
// round within about a 256th of a texel; this margin keeps clear of that.
inline constexpr float kTexelBorderMargin = 1.0f / 128.0f;

// True when the two rectangles share more than an edge, with `margin` world units of slack.
bool overlaps(const Rectangle& a, const Rectangle& b, float margin);
