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

DrawClip clipOf(const FrameView& view) {
    const Camera2D& camera = view.camera;
    DrawClip clip;
    clip.world = view.world;
    clip.zoom = camera.zoom;
    // Pixel corner n of the target lies at screen n, which the camera maps to target + (n - offset) / zoom.
    clip.gridOrigin =
        Vector2{camera.target.x - camera.offset.x / camera.zoom, camera.target.y - camera.offset.y / camera.zoom};
    return clip;
}

bool holdsPixelCentre(float start, float length, float origin, float zoom) {
    constexpr double kSlack = 0.01;  // pixels
    const double span = static_cast<double>(length) * zoom;
    // A span of a pixel or more always holds a centre; so does any span where the grid is unusable.
    if (!(span < 1.0) || !std::isfinite(span) || !(zoom > 0.0f)) return true;
    // In pixels of the grid, pixel centres lie at n + 0.5.
    const double first = (static_cast<double>(start) - origin) * zoom;
    const double last = first + span;
    return std::floor(last - 0.5 + kSlack) >= std::ceil(first - 0.5 - kSlack);
}
