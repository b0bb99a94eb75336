#include "render/overviewSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <raymath.h>
#include <rlgl.h>
#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#endif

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

bool OverviewSnapshot::show(const FrameView& view, std::uint64_t roomsRevision, const DrawRooms& drawRooms,
                            const PaintRooms& paintRooms) {
    const Camera2D& camera = view.camera;
    // The grid needs pixel rows and columns along the world's axes, and a zoom it can divide by.
    if (camera.rotation != 0.0f || !(camera.zoom > 0.0f) || !std::isfinite(camera.zoom)) return false;
    // Whatever was drawn before belongs to the target underneath, not to the picture.
    rlDrawRenderBatchActive();
    const int width = view.targetWidth;
    const int height = view.targetHeight;
    const bool sized = framebuffer != 0 && picture.width == width && picture.height == height;
    if (!sized) {
        const bool ready = ensureTarget(width, height);
        // Making and releasing framebuffers unbinds the target: bind it again.
        rlEnableFramebuffer(view.framebuffer);
        if (!ready) return false;
    }
    const PictureCorner corner = pictureCorner(camera);
    const long long shiftX = corner.left - drawnCorner.left;
    const long long shiftY = corner.top - drawnCorner.top;
    const bool whole = !valid || !sized || roomsRevision != drawnRevision || camera.zoom != drawnZoom ||
                       std::llabs(shiftX) >= width || std::llabs(shiftY) >= height;
    if (whole || shiftX != 0 || shiftY != 0) {
        rlEnableFramebuffer(framebuffer);
        // Colour blends as on screen; coverage accumulates as in premultiplied alpha.
        rlSetBlendFactorsSeparate(RL_SRC_ALPHA, RL_ONE_MINUS_SRC_ALPHA, RL_ONE, RL_ONE_MINUS_SRC_ALPHA, RL_FUNC_ADD,
                                  RL_FUNC_ADD);
        rlSetBlendMode(RL_BLEND_CUSTOM_SEPARATE);
        rlEnableScissorTest();
        drawnZoom = camera.zoom;
        if (whole) {
            if (!paintWhole(corner, paintRooms)) drawRegion(corner.left, corner.top, width, height, drawRooms);
        } else {
            // The columns, then the rows that enter the view; the rest of the picture is kept.
            if (shiftX > 0)
                drawRegion(drawnCorner.left + width, corner.top, static_cast<int>(shiftX), height, drawRooms);
            if (shiftX < 0) drawRegion(corner.left, corner.top, static_cast<int>(-shiftX), height, drawRooms);
            if (shiftY > 0)
                drawRegion(corner.left, drawnCorner.top + height, width, static_cast<int>(shiftY), drawRooms);
            if (shiftY < 0) drawRegion(corner.left, corner.top, width, static_cast<int>(-shiftY), drawRooms);
        }
        rlDisableScissorTest();
        rlSetBlendMode(RL_BLEND_ALPHA);
        rlEnableFramebuffer(view.framebuffer);
        rlViewport(0, 0, width, height);
        drawnCorner = corner;
        drawnRevision = roomsRevision;
        valid = true;
    }
    present(view, corner);
    return true;
}

bool OverviewSnapshot::ensureTarget(int width, int height) {
    if (width < 1 || height < 1) return false;
    release();
    // Colour only: the 2D drawing uses no depth buffer.
    framebuffer = rlLoadFramebuffer();
    if (framebuffer == 0) return false;
    picture.id = rlLoadTexture(nullptr, width, height, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8, 1);
    picture.width = width;
    picture.height = height;
    picture.mipmaps = 1;
    picture.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    // rlUnloadFramebuffer deletes only a depth attachment: the picture is unloaded apart.
    rlFramebufferAttach(framebuffer, picture.id, RL_ATTACHMENT_COLOR_CHANNEL0, RL_ATTACHMENT_TEXTURE2D, 0);
    const bool complete = picture.id != 0 && rlFramebufferComplete(framebuffer);
    if (!complete) release();
    return complete;
}

// --- Drawing into the picture ---

// Grid pixel (column, row) lives at the picture's column `column mod width` and at its row
// `row mod height` counted from the top as raylib draws into a target: a region that wraps around is
// drawn as up to four pieces.
void OverviewSnapshot::drawRegion(long long left, long long top, int width, int height, const DrawRooms& drawRooms) {
    for (long long column = left; column < left + width;) {
        const int columns = static_cast<int>(
            std::min<long long>(picture.width - wrapped(column, picture.width), left + width - column));
        for (long long row = top; row < top + height;) {
            const int rows = static_cast<int>(
                std::min<long long>(picture.height - wrapped(row, picture.height), top + height - row));
            drawPiece(column, row, columns, rows, drawRooms);
            row += rows;
        }
        column += columns;
    }
}

// One piece that does not wrap: cleared, then the rooms drawn through a transform that puts grid
// pixel (left, top) at the piece's top-left pixel.
void OverviewSnapshot::drawPiece(long long left, long long top, int columns, int rows, const DrawRooms& drawRooms) {
    const float zoom = drawnZoom;
    const int x = wrapped(left, picture.width);
    // raylib's targets hold their top row last: the piece's rows, top first, run downward from here.
    const int y = picture.height - wrapped(top, picture.height) - rows;
    rlViewport(x, y, columns, rows);
    rlScissor(x, y, columns, rows);
    rlClearColor(0, 0, 0, 0);
    rlClearScreenBuffers();
    rlSetMatrixProjection(MatrixOrtho(0.0, static_cast<double>(columns), static_cast<double>(rows), 0.0, 0.0, 1.0));
    // World units to the grid's pixels, then the piece's first grid pixel to its corner.
    rlSetMatrixModelview(MatrixMultiply(MatrixScale(zoom, zoom, 1.0f),
                                        MatrixTranslate(-static_cast<float>(left), -static_cast<float>(top), 0.0f)));
    DrawClip clip;
    clip.zoom = zoom;
    clip.world = Rectangle{static_cast<float>(static_cast<double>(left) / zoom),
                           static_cast<float>(static_cast<double>(top) / zoom), static_cast<float>(columns / zoom),
                           static_cast<float>(rows / zoom)};
    drawRooms(clip);
    rlDrawRenderBatchActive();
    pixelsDrawn += static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
}

// The grid pixels [left, left + width) x [top, top + height), painted at once and uploaded as up to
// four pieces where the picture wraps around, each with its rows bottom-up as the picture keeps them.
bool OverviewSnapshot::paintWhole(PictureCorner corner, const PaintRooms& paintRooms) {
    if (!paintRooms) return false;
    const int width = picture.width;
    const int height = picture.height;
    painted.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const PixelGrid grid{static_cast<double>(corner.left), static_cast<double>(corner.top),
                         static_cast<double>(drawnZoom), width, height};
    if (!paintRooms(grid, painted.data())) return false;
    for (int column = 0; column < width;) {
        const int x = wrapped(corner.left + column, width);
        const int columns = std::min(width - x, width - column);
        for (int row = 0; row < height;) {
            const int top = wrapped(corner.top + row, height);
            const int rows = std::min(height - top, height - row);
            piece.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 4);
            for (int line = 0; line < rows; ++line) {
                const std::size_t from = (static_cast<std::size_t>(row + rows - 1 - line) * width + column) * 4;
                std::memcpy(piece.data() + static_cast<std::size_t>(line) * columns * 4, painted.data() + from,
                            static_cast<std::size_t>(columns) * 4);
            }
            rlUpdateTexture(picture.id, x, height - top - rows, columns, rows, picture.format, piece.data());
            row += rows;
        }
        column += columns;
    }
    pixelsDrawn += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return true;
}

// --- Presenting ---

// The picture laid over the whole target, texel for pixel, as up to four quads where it wraps around,
// composited as premultiplied alpha.
void OverviewSnapshot::present(const FrameView& view, PictureCorner corner) {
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
            // Rows counted from the top are kept bottom-up: a negative height draws them upright.
            const Rectangle source{static_cast<float>(column), static_cast<float>(height - row - rows),
                                   static_cast<float>(columns), -static_cast<float>(rows)};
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
    if (framebuffer != 0) {
        const unsigned int target = rlGetActiveFramebuffer();
#ifdef __EMSCRIPTEN__
        // rlUnloadFramebuffer asks for the name of the depth attachment, which WebGL refuses
        // (INVALID_ENUM in the console) where there is none, as here: deleted directly instead.
        const GLuint unloaded = framebuffer;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &unloaded);
#else
        rlUnloadFramebuffer(framebuffer);
#endif
        rlEnableFramebuffer(target == framebuffer ? 0 : target);
    }
    if (picture.id != 0) rlUnloadTexture(picture.id);
    framebuffer = 0;
    picture = Texture{};
    valid = false;
}

std::size_t OverviewSnapshot::gpuBytes() const {
    return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
}
