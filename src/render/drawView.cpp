#include "render/drawView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <raymath.h>

namespace {

// From clip space back into the world: the inverse of model-view, then projection.
Matrix clipToWorld(const FrameView& view) { return MatrixInvert(MatrixMultiply(view.modelview(), view.projection())); }

Rectangle worldInView(const FrameView& view) {
    const Matrix toWorld = clipToWorld(view);
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    bool first = true;
    for (const float clipX : {-1.0f, 1.0f}) {
        for (const float clipY : {-1.0f, 1.0f}) {
            const Vector3 corner = Vector3Transform(Vector3{clipX, clipY, 0.0f}, toWorld);
            minX = first ? corner.x : std::min(minX, corner.x);
            maxX = first ? corner.x : std::max(maxX, corner.x);
            minY = first ? corner.y : std::min(minY, corner.y);
            maxY = first ? corner.y : std::max(maxY, corner.y);
            first = false;
        }
    }
    // A transform without an inverse (a zoom of 0, say) gives no view to test against: show all.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) {
        const float everything = std::numeric_limits<float>::max();
        return Rectangle{-everything / 2.0f, -everything / 2.0f, everything, everything};
    }
    return Rectangle{minX, minY, maxX - minX, maxY - minY};
}

// Distance from v to the nearest whole number.
float offWhole(float v) { return std::fabs(v - std::round(v)); }

float borderShare(const FrameView& view, float margin) {
    const int width = view.targetWidth;
    const int height = view.targetHeight;
    if (width < 1 || height < 1) return 0.0f;
    // Along a pixel row or column only one clip coordinate varies, so each world coordinate is one
    // multiply-add of it: what transforming (clip, 0, 0) by the matrix gives.
    const Matrix toWorld = clipToWorld(view);
    int columns = 0;
    for (int column = 0; column < width; ++column) {
        const float clipX = (static_cast<float>(column) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
        if (offWhole(toWorld.m0 * clipX + toWorld.m12) < margin) ++columns;
    }
    int rows = 0;
    for (int row = 0; row < height; ++row) {
        // From top to bottom; its sign does not matter for the share.
        const float clipY = 1.0f - (static_cast<float>(row) + 0.5f) / static_cast<float>(height) * 2.0f;
        if (offWhole(toWorld.m5 * clipY + toWorld.m13) < margin) ++rows;
    }
    return std::max(static_cast<float>(columns) / static_cast<float>(width),
                    static_cast<float>(rows) / static_cast<float>(height));
}

}  // namespace

Matrix FrameView::modelview() const { return GetCameraMatrix2D(camera); }

Matrix FrameView::projection() const {
    return MatrixOrtho(0.0, static_cast<double>(targetWidth), static_cast<double>(targetHeight), 0.0, 0.0, 1.0);
}

FrameView frameViewOf(const Camera2D& camera, int targetWidth, int targetHeight, unsigned int framebuffer) {
    FrameView view;
    view.camera = camera;
    view.targetWidth = targetWidth;
    view.targetHeight = targetHeight;
    view.framebuffer = framebuffer;
    view.world = worldInView(view);
    view.batched = borderShare(view, kTexelBorderMargin) < kBatchedBorderShare;
    return view;
}

bool sameFrame(const FrameView& view, const Camera2D& camera, int targetWidth, int targetHeight,
               unsigned int framebuffer) {
    return view.targetWidth == targetWidth && view.targetHeight == targetHeight && view.framebuffer == framebuffer &&
           view.camera.offset.x == camera.offset.x && view.camera.offset.y == camera.offset.y &&
           view.camera.target.x == camera.target.x && view.camera.target.y == camera.target.y &&
           view.camera.rotation == camera.rotation && view.camera.zoom == camera.zoom;
}

bool overlaps(const Rectangle& a, const Rectangle& b, float margin) {
    return a.x < b.x + b.width + margin && b.x < a.x + a.width + margin && a.y < b.y + b.height + margin &&
           b.y < a.y + a.height + margin;
}
