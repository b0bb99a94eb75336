// Pixel canvas, deterministic dice and PNG input/output for the art generator.
// All blending is integer arithmetic so the written PNGs are identical on every machine.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};

constexpr Rgba kClear{0, 0, 0, 0};

Rgba rgb(int r, int g, int b, int a = 255);
// Adds `amount` to each colour channel, clamped; alpha unchanged.
Rgba shade(Rgba color, int amount);
// Linear mix, `weight` of 0..256 towards `other`.
Rgba mix(Rgba color, Rgba other, int weight);
Rgba withAlpha(Rgba color, int alpha);

// Integer draws on a std::mt19937, whose output sequence the standard fixes; no library distributions.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine(seed) {}
    // Seeded from a name, so each sheet or room keeps its own stream when others change.
    explicit Dice(std::string_view name);
    int below(int bound);             // 0 .. bound-1
    int between(int low, int high);   // low .. high, both included
    bool chance(int percent);

private:
    std::mt19937 engine;
};

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = kClear);

    int width() const { return canvasWidth; }
    int height() const { return canvasHeight; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < canvasWidth && y < canvasHeight; }

    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba color);    // overwrites, clipped
    void blend(int x, int y, Rgba color);  // source-over, clipped
    void fillRect(int x, int y, int width, int height, Rgba color);
    void setRect(int x, int y, int width, int height, Rgba color);
    void line(int x0, int y0, int x1, int y1, Rgba color);
    void disc(int centerX, int centerY, int radius, Rgba color);
    void ring(int centerX, int centerY, int outerRadius, int innerRadius, Rgba color);
    // Ellipse filled with `color`, alpha fading to 0 at its rim (soft glows and pools).
    void glow(int centerX, int centerY, int radiusX, int radiusY, Rgba color);
    void paste(const Canvas& source, int x, int y);                  // blended
    void pasteCell(const Canvas& source, int sourceX, int sourceY, int width, int height, int x, int y);
    void copyFrom(const Canvas& source, int x, int y);               // overwrites

    Canvas rotatedClockwise() const;
    Canvas mirroredHorizontally() const;
    Canvas mirroredVertically() const;
    Canvas cropped(int x, int y, int width, int height) const;

    // Writes a PNG through raylib's image functions; creates missing folders.
    bool exportPng(const std::string& path) const;
    // Reads a PNG through raylib; an empty 0 x 0 canvas when it cannot be read.
    static Canvas loadPng(const std::string& path);

private:
    int canvasWidth;
    int canvasHeight;
    std::vector<Rgba> pixels;
};
