// A picture of the overview on a pixel grid fixed to the world, kept between frames. While the camera
// only translates, the picture is shown shifted by whole pixels and only what enters the view is
// painted into it; it is painted whole only when the zoom, the target's size or the rooms change. The
// picture wraps around (a grid pixel lies at its column and row modulo the picture's size), so a
// shift moves no texel. Everything in it is painted on the CPU and uploaded, so that it is a plain
// texture, never a render target, which some renderers sample far more slowly. It holds the rooms
// with premultiplied alpha, so that laying it over the frame gives what drawing them there gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <raylib.h>

#include "render/drawView.h"
#include "render/layerComposite.h"

// Where the picture's grid meets a camera: grid pixel (left + c, top + r) is shown at the target's
// pixel (c, r). Grid pixel n spans the world units [n / zoom, (n + 1) / zoom) on each axis, so the
// picture shows the pixel centres of a camera moved by at most half a pixel (pictureCamera).
struct PictureCorner {
    long long left = 0;
    long long top = 0;
    bool operator==(const PictureCorner&) const = default;
};
PictureCorner pictureCorner(const Camera2D& camera);
// The camera whose pixel centres the picture holds: `camera` with its target moved onto the grid.
Camera2D pictureCamera(const Camera2D& camera);

class OverviewSnapshot {
public:
    // Writes the rooms at the grid's pixels (R8G8B8A8, premultiplied, top row first) as drawing them
    // there gives.
    using PaintRooms = std::function<void(const PixelGrid&, unsigned char*)>;

    OverviewSnapshot() = default;
    ~OverviewSnapshot() { release(); }
    OverviewSnapshot(const OverviewSnapshot&) = delete;
    OverviewSnapshot& operator=(const OverviewSnapshot&) = delete;

    // Shows the rooms as paintRooms paints them, on the picture's grid for the frame view's camera:
    // painting into the picture first what it does not hold yet for that camera and the rooms'
    // revision. Call inside the frame the view describes, between the camera's BeginMode2D and
    // EndMode2D. Returns false, having drawn nothing, where no picture can be made (a rotated
    // camera, a texture the renderer refuses).
    bool show(const FrameView& view, std::uint64_t roomsRevision, const PaintRooms& paintRooms);
    // Releases the picture's GPU resources. Needs the graphics context.
    void release();
    // GPU memory of the picture, in bytes.
    std::size_t gpuBytes() const;
    // Grid pixels painted into the picture since it was made; a shift paints only those entering.
    std::uint64_t drawnPixels() const { return pixelsDrawn; }

private:
    bool ensurePicture(int width, int height);
    // Paints the grid pixels [left, left + width) x [top, top + height) and uploads them where the
    // picture keeps them, as up to four pieces where the region wraps around.
    void paintRegion(long long left, long long top, int width, int height, const PaintRooms& paintRooms);
    void present(const FrameView& view, PictureCorner corner);

    Texture picture{};
    float drawnZoom = 0.0f;
    PictureCorner drawnCorner;
    std::uint64_t drawnRevision = 0;
    bool valid = false;
    std::uint64_t pixelsDrawn = 0;
    // Storage reused by every paint: the region's pixels, and one piece of them where it wraps.
    std::vector<unsigned char> painted;
    std::vector<unsigned char> piece;
};
