// A picture of the overview as the current render target shows it, redrawn only when the camera,
// the target or the rooms change, and otherwise put on screen as one quad. The rooms are drawn into
// it with premultiplied alpha, so that laying it over the frame gives what drawing them there gives.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include <raylib.h>

class OverviewSnapshot {
public:
    OverviewSnapshot() = default;
    ~OverviewSnapshot() { release(); }
    OverviewSnapshot(const OverviewSnapshot&) = delete;
    OverviewSnapshot& operator=(const OverviewSnapshot&) = delete;

    // Everything the picture depends on besides the camera and the target: the rooms' drawn state.
    using RoomsStamp = std::vector<double>;

    // Shows the rooms as drawRooms draws them into the current target and transform, redrawing the
    // picture first unless it was drawn for the same target, transform and stamp. Call inside the
    // frame, between the camera's BeginMode2D and EndMode2D. Returns false, having drawn nothing,
    // where no picture can be made (no framebuffer object support, say).
    bool show(const RoomsStamp& stamp, const std::function<void()>& drawRooms);
    // Releases the picture's GPU resources. Needs the graphics context.
    void release();
    // GPU memory of the picture, in bytes.
    std::size_t gpuBytes() const;

private:
    // Where and through what the picture was drawn; the rooms' stamp is kept apart, so that
    // comparing a frame's key with it copies nothing.
    struct Key {
        unsigned int framebuffer = 0;
        std::array<int, 4> viewport{};
        std::array<float, 16> modelview{};
        std::array<float, 16> projection{};
        bool operator==(const Key&) const = default;
    };

    bool ensureTarget(int width, int height);
    void redraw(const Key& key, const RoomsStamp& stamp, const std::function<void()>& drawRooms);
    void present(const Key& key);

    unsigned int framebuffer = 0;
    Texture picture{};
    Key drawnFor;
    RoomsStamp drawnStamp;
    bool valid = false;
};
