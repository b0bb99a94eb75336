#include "tilemap/drawView.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

bool overlaps(const Rectangle& a, const Rectangle& b, float margin) {
    return a.x < b.x + b.width + margin && b.x < a.x + a.width + margin && a.y < b.y + b.height + margin &&
           b.y < a.y + a.height + margin;
}
