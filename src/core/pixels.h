// Straight-alpha RGBA pixels on the CPU, top row first: the one picture type of the data library
// and the tools (decoded sheets, layer pictures, the checker's and the Tiled tool's pictures). The
// render library uploads them; nothing here needs a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width x height x 4, top row first

    Pixels() = default;
    Pixels(int width, int height)
        : width(width), height(height), rgba(static_cast<std::size_t>(width) * height * 4, 0) {}
    bool empty() const { return width < 1 || height < 1 || rgba.empty(); }
    std::uint8_t* at(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    const std::uint8_t* at(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    bool operator==(const Pixels&) const = default;
};
