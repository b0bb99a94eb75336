#include "render/overviewSnapshot.h"

#include <raymath.h>
#include <rlgl.h>

bool OverviewSnapshot::show(const FrameView& view, std::uint64_t roomsRevision,
                            const std::function<void()>& drawRooms) {
    // Whatever was drawn before belongs to the target underneath, not to the picture.
    rlDrawRenderBatchActive();
    const bool current = valid && roomsRevision == drawnRevision &&
                         sameFrame(drawnFor, view.camera, view.targetWidth, view.targetHeight, view.framebuffer);
    if (!current) {
        const bool ready = ensureTarget(view.targetWidth, view.targetHeight);
        // Making and releasing framebuffers unbinds the target: bind it again.
        rlEnableFramebuffer(view.framebuffer);
        if (!ready) return false;
        redraw(view, roomsRevision, drawRooms);
    }
    present(view);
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

// Draws the rooms into the picture through the frame's transform and a viewport of the target's
// size, so that each pixel of the picture is the pixel the target would get at the same place.
void OverviewSnapshot::redraw(const FrameView& view, std::uint64_t roomsRevision,
                              const std::function<void()>& drawRooms) {
    const Matrix modelview = view.modelview();
    const Matrix projection = view.projection();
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
    rlEnableFramebuffer(view.framebuffer);
    rlViewport(0, 0, view.targetWidth, view.targetHeight);
    rlSetMatrixProjection(projection);
    rlSetMatrixModelview(modelview);
    drawnFor = view;
    drawnRevision = roomsRevision;
    valid = true;
}

// One quad over the whole target, texel for pixel, composited as premultiplied alpha.
void OverviewSnapshot::present(const FrameView& view) {
    const float width = static_cast<float>(view.targetWidth);
    const float height = static_cast<float>(view.targetHeight);
    rlSetMatrixModelview(MatrixIdentity());
    rlSetMatrixProjection(MatrixOrtho(0.0, width, height, 0.0, 0.0, 1.0));
    rlSetBlendMode(RL_BLEND_ALPHA_PREMULTIPLY);
    // A render texture's rows run bottom-up: the negative height draws it upright.
    DrawTexturePro(picture, Rectangle{0.0f, 0.0f, width, -height}, Rectangle{0.0f, 0.0f, width, height},
                   Vector2{0.0f, 0.0f}, 0.0f, WHITE);
    rlDrawRenderBatchActive();
    rlSetBlendMode(RL_BLEND_ALPHA);
    rlSetMatrixProjection(view.projection());
    rlSetMatrixModelview(view.modelview());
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
