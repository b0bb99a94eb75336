#include "render/overviewSnapshot.h"

#include <GL/gl.h>
#include <raymath.h>
#include <rlgl.h>

namespace {

std::array<float, 16> toArray(const Matrix& matrix) {
    const float16 values = MatrixToFloatV(matrix);
    std::array<float, 16> array{};
    for (int i = 0; i < 16; ++i) array[i] = values.v[i];
    return array;
}

}  // namespace

bool OverviewSnapshot::show(const RoomsStamp& stamp, const std::function<void()>& drawRooms) {
    // Whatever was drawn before belongs to the target underneath, not to the picture.
    rlDrawRenderBatchActive();
    Key key;
    key.framebuffer = rlGetActiveFramebuffer();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    key.viewport = {viewport[0], viewport[1], viewport[2], viewport[3]};
    key.modelview = toArray(rlGetMatrixModelview());
    key.projection = toArray(rlGetMatrixProjection());
    if (!valid || !(key == drawnFor) || stamp != drawnStamp) {
        const bool ready = ensureTarget(viewport[2], viewport[3]);
        // Making and releasing framebuffers unbinds the target: bind it again.
        rlEnableFramebuffer(key.framebuffer);
        if (!ready) return false;
        redraw(key, stamp, drawRooms);
    }
    present(key);
    return true;
}

bool OverviewSnapshot::ensureTarget(int width, int height) {
    if (width < 1 || height < 1) return false;
    if (framebuffer != 0 && picture.width == width && picture.height == height) return true;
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

// Draws the rooms into the picture through the same transform and viewport size as the target, so
// that each pixel of the picture is the pixel the target would get at the same place.
void OverviewSnapshot::redraw(const Key& key, const RoomsStamp& stamp, const std::function<void()>& drawRooms) {
    const Matrix modelview = rlGetMatrixModelview();
    const Matrix projection = rlGetMatrixProjection();
    rlEnableFramebuffer(framebuffer);
    rlViewport(0, 0, picture.width, picture.height);
    rlClearColor(0, 0, 0, 0);
    rlClearScreenBuffers();
    rlSetMatrixProjection(projection);
    rlSetMatrixModelview(modelview);
    // Colour blends as on screen; coverage accumulates as in premultiplied alpha.
    rlSetBlendFactorsSeparate(RL_SRC_ALPHA, RL_ONE_MINUS_SRC_ALPHA, RL_ONE, RL_ONE_MINUS_SRC_ALPHA, RL_FUNC_ADD,
                              RL_FUNC_ADD);
    rlSetBlendMode(RL_BLEND_CUSTOM_SEPARATE);
    drawRooms();
    rlDrawRenderBatchActive();
    rlSetBlendMode(RL_BLEND_ALPHA);
    rlEnableFramebuffer(key.framebuffer);
    rlViewport(key.viewport[0], key.viewport[1], key.viewport[2], key.viewport[3]);
    rlSetMatrixProjection(projection);
    rlSetMatrixModelview(modelview);
    drawnFor = key;
    drawnStamp = stamp;
    valid = true;
}

// One quad over the whole viewport, texel for pixel, composited as premultiplied alpha.
void OverviewSnapshot::present(const Key& key) {
    const Matrix modelview = rlGetMatrixModelview();
    const Matrix projection = rlGetMatrixProjection();
    const float width = static_cast<float>(key.viewport[2]);
    const float height = static_cast<float>(key.viewport[3]);
    rlSetMatrixModelview(MatrixIdentity());
    rlSetMatrixProjection(MatrixOrtho(0.0, width, height, 0.0, 0.0, 1.0));
    rlSetBlendMode(RL_BLEND_ALPHA_PREMULTIPLY);
    // A render texture's rows run bottom-up: the negative height draws it upright.
    DrawTexturePro(picture, Rectangle{0.0f, 0.0f, width, -height}, Rectangle{0.0f, 0.0f, width, height},
                   Vector2{0.0f, 0.0f}, 0.0f, WHITE);
    rlDrawRenderBatchActive();
    rlSetBlendMode(RL_BLEND_ALPHA);
    rlSetMatrixProjection(projection);
    rlSetMatrixModelview(modelview);
}

void OverviewSnapshot::release() {
    if (framebuffer != 0) {
        const unsigned int target = rlGetActiveFramebuffer();
        rlUnloadFramebuffer(framebuffer);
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
