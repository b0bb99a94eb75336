// A picture of the overview on a pixel grid fixed to the world, kept between frames. While the camera
// only translates, the picture is shown shifted by whole pixels and only what enters the view is
// drawn into it; it is redrawn whole only when the zoom, the target's size or the rooms change. The
// picture wraps around (a grid pixel lies at its column and row modulo the picture's size), so a
// shift moves no texel. The rooms are drawn into it with premultiplied alpha, so that laying it over
// the frame gives what drawing them there gives.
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
    // Draws the rooms through the current transform; the clip tells what the pass can show.
    using DrawRooms = std::function<void(const DrawClip&)>;
    // Writes the rooms as drawRooms would draw them at the grid's pixels (R8G8B8A8, premultiplied,
    // top row first), or returns false, having written nothing, to leave the grid to drawRooms.
    using PaintRooms = std::function<bool(const PixelGrid&, unsigned char*)>;

    OverviewSnapshot() = default;
    ~OverviewSnapshot() { release(); }
    OverviewSnapshot(const OverviewSnapshot&) = delete;
    OverviewSnapshot& operator=(const OverviewSnapshot&) = delete;

    // Shows the rooms as drawRooms draws them, on the picture's grid for the frame view's camera:
    // drawing into the picture first what it does not hold yet for that camera and the rooms'
    // revision. Call inside the frame the view describes, between the camera's BeginMode2D and
    // EndMode2D. A whole redraw is painted by paintRooms where it can, and drawn otherwise. Returns
    // false, having drawn nothing, where no picture can be made (a rotated camera, no framebuffer
    // object support).
    bool show(const FrameView& view, std::uint64_t roomsRevision, const DrawRooms& drawRooms,
              const PaintRooms& paintRooms = {});
    // Releases the picture's GPU resources. Needs the graphics context.
    void release();
    // GPU memory of the picture, in bytes.
    std::size_t gpuBytes() const;
    // Grid pixels drawn into the picture since it was made; a shift draws only those entering.
    std::uint64_t drawnPixels() const { return pixelsDrawn; }

private:
    bool ensureTarget(int width, int height);
    // Draws the grid pixels [left, left + width) x [top, top + height) where the picture keeps them.
    void drawRegion(long long left, long long top, int width, int height, const DrawRooms& drawRooms);
    void drawPiece(long long left, long long top, int columns, int rows, const DrawRooms& drawRooms);
    // The whole picture from paintRooms, uploaded where the picture keeps each grid pixel; false
    // where paintRooms leaves it to drawing.
    bool paintWhole(PictureCorner corner, const PaintRooms& paintRooms);
    void present(const FrameView& view, PictureCorner corner);

    unsigned int framebuffer = 0;
    Texture picture{};
    float drawnZoom = 0.0f;
    PictureCorner drawnCorner;
    std::uint64_t drawnRevision = 0;
    bool valid = false;
    std::uint64_t pixelsDrawn = 0;
    // Storage reused by every painted redraw: the grid's pixels, and one piece of them upside down.
    std::vector<unsigned char> painted;
    std::vector<unsigned char> piece;
};
