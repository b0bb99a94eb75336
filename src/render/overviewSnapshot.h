// A picture of the overview as the frame's target shows it, redrawn only when the frame view or the
// rooms change, and otherwise put on screen as one quad. The rooms are drawn into it with
// premultiplied alpha, so that laying it over the frame gives what drawing them there gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <raylib.h>

#include "render/drawView.h"

class OverviewSnapshot {
public:
    OverviewSnapshot() = default;
    ~OverviewSnapshot() { release(); }
    OverviewSnapshot(const OverviewSnapshot&) = delete;
    OverviewSnapshot& operator=(const OverviewSnapshot&) = delete;

    // Shows the rooms as drawRooms draws them through the frame view, redrawing the picture first
    // unless it was drawn for the same view and the same rooms' revision. Call inside the frame the
    // view describes, between the camera's BeginMode2D and EndMode2D. Returns false, having drawn
    // nothing, where no picture can be made (no framebuffer object support, say).
    bool show(const FrameView& view, std::uint64_t roomsRevision, const std::function<void()>& drawRooms);
    // Releases the picture's GPU resources. Needs the graphics context.
    void release();
    // GPU memory of the picture, in bytes.
    std::size_t gpuBytes() const;

private:
    bool ensureTarget(int width, int height);
    void redraw(const FrameView& view, std::uint64_t roomsRevision, const std::function<void()>& drawRooms);
    void present(const FrameView& view);

    unsigned int framebuffer = 0;
    Texture picture{};
    FrameView drawnFor;
    std::uint64_t drawnRevision = 0;
    bool valid = false;
};
