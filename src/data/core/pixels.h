// Straight-alpha RGBA pixels on the CPU, top row first: the one picture type of the data library
// and the tools (decoded sheets, layer pictures, the checker's and the Tiled tool's pictures), and
// the few operations they share on it. The render library uploads them; nothing here needs a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

struct PixelColour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Every operation below clips to the pixels it draws on: what lies outside is left out.

// A picture of width x height in one colour.
Pixels filled(int width, int height, PixelColour colour);
// The rectangle (x, y, width, height) of `source`; what lies outside `source` stays transparent.
Pixels cut(const Pixels& source, int x, int y, int width, int height);
// Tiled's flips: the diagonal one (x and y swapped) first, then horizontal, then vertical.
Pixels flipped(const Pixels& source, bool horizontal, bool vertical, bool diagonal);
// `source` resampled to width x height, each pixel the average of the source area it covers,
// colours weighed by their alpha.
Pixels scaled(const Pixels& source, int width, int height);

// Copies `source` with its top-left at (x, y) over `target`, replacing what is there.
void place(Pixels& target, const Pixels& source, int x, int y);
// Draws `source` with its top-left at (x, y) over `target`, blending by its alpha.
void blendOver(Pixels& target, const Pixels& source, int x, int y);
// Sets the pixels of the rectangle to the colour.
void fillRectangle(Pixels& target, int x, int y, int width, int height, PixelColour colour);
// The rectangle's border, `thickness` pixels inside its edges, in the colour.
void outlineRectangle(Pixels& target, int x, int y, int width, int height, int thickness, PixelColour colour);
// A line one pixel wide from (x0, y0) to (x1, y1), both ends included.
void drawLine(Pixels& target, int x0, int y0, int x1, int y1, PixelColour colour);

// The pixels as a PNG file's bytes; nullopt when they cannot be encoded (none, or too large).
std::optional<std::string> encodePng(const Pixels& pixels);
