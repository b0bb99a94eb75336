#include "render/drawView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <GL/gl.h>
#include <raymath.h>
#include <rlgl.h>

Rectangle currentWorldView() {
    // rlgl draws with model-view then projection; undoing both maps the clip-space corners back
    // into the world.
    const Matrix toClip = MatrixMultiply(rlGetMatrixModelview(), rlGetMatrixProjection());
    const Matrix toWorld = MatrixInvert(toClip);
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

namespace {

// Distance from v to the nearest whole number.
float offWhole(float v) { return std::fabs(v - std::round(v)); }

}  // namespace

float currentTexelBorderShare(float margin) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    if (width < 1 || height < 1) return 0.0f;
    const Matrix toWorld = MatrixInvert(MatrixMultiply(rlGetMatrixModelview(), rlGetMatrixProjection()));
    // Pixel centres in clip space: x from left to right, y from top to bottom (its sign does not
    // matter for the share).
    int columns = 0;
    for (int column = 0; column < width; ++column) {
        const float clipX = (static_cast<float>(column) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
        const Vector3 world = Vector3Transform(Vector3{clipX, 0.0f, 0.0f}, toWorld);
        if (offWhole(world.x) < margin) ++columns;
    }
    int rows = 0;
    for (int row = 0; row < height; ++row) {
        const float clipY = 1.0f - (static_cast<float>(row) + 0.5f) / static_cast<float>(height) * 2.0f;
        const Vector3 world = Vector3Transform(Vector3{0.0f, clipY, 0.0f}, toWorld);
        if (offWhole(world.y) < margin) ++rows;
    }
    return std::max(static_cast<float>(columns) / static_cast<float>(width),
                    static_cast<float>(rows) / static_cast<float>(height));
}

bool overlaps(const Rectangle& a, const Rectangle& b, float margin) {
    return a.x < b.x + b.width + margin && b.x < a.x + a.width + margin && a.y < b.y + b.height + margin &&
           b.y < a.y + a.height + margin;
}
