#include "render/overviewSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <raymath.h>
#include <rlgl.h>

namespace {

// The grid pixel whose centre lies nearest the centre of the target's pixel 0 along one axis. A
// centre exactly between two is given to the later one, as the rasteriser gives a pixel centre on a
// quad's left or top edge to that quad.
long long cornerAlong(float target, float offset, float zoom) {
    return static_cast<long long>(
        std::floor(static_cast<double>(target) * static_cast<double>(zoom) - static_cast<double>(offset) + 0.5));
}

// n modulo size, in [0, size) for negative n too.
int wrapped(long long n, int size) {
    const long long remainder = n % size;
    return static_cast<int>(remainder < 0 ? remainder + size : remainder);
}

}  // namespace

PictureCorner pictureCorner(const Camera2D& camera) {
    return PictureCorner{cornerAlong(camera.target.x, camera.offset.x, camera.zoom),
                         cornerAlong(camera.target.y, camera.offset.y, camera.zoom)};
}

Camera2D pictureCamera(const Camera2D& camera) {
    const PictureCorner corner = pictureCorner(camera);
    Camera2D onGrid = camera;
    onGrid.target = Vector2{static_cast<float>((static_cast<double>(corner.left) + camera.offset.x) / camera.zoom),
                            static_cast<float>((static_cast<double>(corner.top) + camera.offset.y) / camera.zoom)};
    return onGrid;
}

// --- Showing ---

bool OverviewSnapshot::show(const FrameView& view, std::uint64_t roomsRevision, const PaintRooms& paintRooms) {
    const Camera2D& camera = view.camera;
    // The grid needs pixel rows and columns along the world's axes, and a zoom it can divide by.
    if (camera.rotation != 0.0f || !(camera.zoom > 0.0f) || !std::isfinite(camera.zoom)) return false;
    const int width = view.targetWidth;
    const int height = view.targetHeight;
    const bool sized = picture.id != 0 && picture.width == width && picture.height == height;
    if (!sized && !ensurePicture(width, height)) return false;
    const PictureCorner corner = pictureCorner(camera);
    const long long shiftX = corner.left - drawnCorner.left;
    const long long shiftY = corner.top - drawnCorner.top;
    const bool whole = !valid || !sized || roomsRevision != drawnRevision || camera.zoom != drawnZoom ||
                       std::llabs(shiftX) >= width || std::llabs(shiftY) >= height;
    // Until every region is in, the picture holds neither the grid it held nor the new one.
    valid = false;
    drawnZoom = camera.zoom;
    if (whole) {
        paintRegion(corner.left, corner.top, width, height, paintRooms);
    } else {
        // The columns, then the rows that enter the view; the rest of the picture is kept.
        if (shiftX > 0) paintRegion(drawnCorner.left + width, corner.top, static_cast<int>(shiftX), height, paintRooms);
        if (shiftX < 0) paintRegion(corner.left, corner.top, static_cast<int>(-shiftX), height, paintRooms);
        if (shiftY > 0) paintRegion(corner.left, drawnCorner.top + height, width, static_cast<int>(shiftY), paintRooms);
        if (shiftY < 0) paintRegion(corner.left, corner.top, width, static_cast<int>(-shiftY), paintRooms);
    }
    drawnCorner = corner;
    drawnRevision = roomsRevision;
    valid = true;
    present(view, corner);
    return true;
}

bool OverviewSnapshot::ensurePicture(int width, int height) {
    release();
    if (width < 1 || height < 1) return false;
    picture.id = rlLoadTexture(nullptr, width, height, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    if (picture.id == 0) return false;
    picture.width = width;
    picture.height = height;
    picture.mipmaps = 1;
    picture.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    return true;
}

// --- Painting into the picture ---

// Grid pixel (column, row) lives at the picture's texel (column mod width, row mod height), rows
// counted from the top: a region that wraps around is uploaded as up to four pieces.
void OverviewSnapshot::paintRegion(long long left, long long top, int width, int height, const PaintRooms& paintRooms) {
    painted.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    paintRooms(
        PixelGrid{static_cast<double>(left), static_cast<double>(top), static_cast<double>(drawnZoom), width, height},
        painted.data());
    for (int column = 0; column < width;) {
        const int x = wrapped(left + column, picture.width);
        const int columns = std::min(picture.width - x, width - column);
        for (int row = 0; row < height;) {
            const int y = wrapped(top + row, picture.height);
            const int rows = std::min(picture.height - y, height - row);
            const unsigned char* from = painted.data() + (static_cast<std::size_t>(row) * width + column) * 4;
            if (columns < width) {
                // Only a piece of each row: its rows gathered into one block first.
                piece.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 4);
                for (int line = 0; line < rows; ++line)
                    std::memcpy(piece.data() + static_cast<std::size_t>(line) * columns * 4,
                                from + static_cast<std::size_t>(line) * width * 4,
                                static_cast<std::size_t>(columns) * 4);
                from = piece.data();
            }
            rlUpdateTexture(picture.id, x, y, columns, rows, picture.format, from);
            row += rows;
        }
        column += columns;
    }
    pixelsDrawn += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

// --- Presenting ---

// The picture laid over the whole target, texel for pixel, as up to four quads where it wraps around,
// composited as premultiplied alpha.
void OverviewSnapshot::present(const FrameView& view, PictureCorner corner) {
    // Whatever was drawn before goes through the camera's transforms, replaced below.
    rlDrawRenderBatchActive();
    const int width = picture.width;
    const int height = picture.height;
    rlSetMatrixModelview(MatrixIdentity());
    rlSetMatrixProjection(MatrixOrtho(0.0, width, height, 0.0, 0.0, 1.0));
    rlSetBlendMode(RL_BLEND_ALPHA_PREMULTIPLY);
    const int firstColumn = wrapped(corner.left, width);
    const int firstRow = wrapped(corner.top, height);
    for (int screenX = 0; screenX < width;) {
        const int column = wrapped(firstColumn + screenX, width);
        const int columns = std::min(width - column, width - screenX);
        for (int screenY = 0; screenY < height;) {
            const int row = wrapped(firstRow + screenY, height);
            const int rows = std::min(height - row, height - screenY);
            const Rectangle source{static_cast<float>(column), static_cast<float>(row), static_cast<float>(columns),
                                   static_cast<float>(rows)};
            const Rectangle dest{static_cast<float>(screenX), static_cast<float>(screenY), static_cast<float>(columns),
                                 static_cast<float>(rows)};
            DrawTexturePro(picture, source, dest, Vector2{0.0f, 0.0f}, 0.0f, WHITE);
            screenY += rows;
        }
        screenX += columns;
    }
    rlDrawRenderBatchActive();
    rlSetBlendMode(RL_BLEND_ALPHA);
    rlSetMatrixProjection(view.projection());
    rlSetMatrixModelview(view.modelview());
}

// --- Release ---

void OverviewSnapshot::release() {
    if (picture.id != 0) rlUnloadTexture(picture.id);
    picture = Texture{};
    valid = false;
}

std::size_t OverviewSnapshot::gpuBytes() const {
    return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
}
