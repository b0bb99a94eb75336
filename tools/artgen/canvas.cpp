// Pixel canvas, deterministic dice and PNG input/output for the art generator.
#include "canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "raylib.h"

namespace {

std::uint8_t clampChannel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// FNV-1a: a fixed, portable hash, so a name always gives the same seed.
std::uint32_t hashName(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char letter : name) {
        hash ^= static_cast<std::uint8_t>(letter);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

Rgba rgb(int r, int g, int b, int a) { return {clampChannel(r), clampChannel(g), clampChannel(b), clampChannel(a)}; }

Rgba shade(Rgba color, int amount) { return rgb(color.r + amount, color.g + amount, color.b + amount, color.a); }

Rgba mix(Rgba color, Rgba other, int weight) {
    auto channel = [weight](int from, int to) { return from + (to - from) * weight / 256; };
    return rgb(channel(color.r, other.r), channel(color.g, other.g), channel(color.b, other.b),
               channel(color.a, other.a));
}

Rgba withAlpha(Rgba color, int alpha) {
    color.a = clampChannel(alpha);
    return color;
}

// --- Dice ---

Dice::Dice(std::string_view name) : engine(hashName(name) ^ 0xCA1A5u) {}

int Dice::below(int bound) {
    if (bound <= 1) return 0;
    return static_cast<int>(engine() % static_cast<std::uint32_t>(bound));
}

int Dice::between(int low, int high) { return low + below(high - low + 1); }

bool Dice::chance(int percent) { return below(100) < percent; }

// --- Canvas ---

Canvas::Canvas(int width, int height, Rgba fill)
    : canvasWidth(width), canvasHeight(height), pixels(static_cast<std::size_t>(width * height), fill) {}

Rgba Canvas::get(int x, int y) const {
    if (!inside(x, y)) return kClear;
    return pixels[static_cast<std::size_t>(y * canvasWidth + x)];
}

void Canvas::set(int x, int y, Rgba color) {
    if (inside(x, y)) pixels[static_cast<std::size_t>(y * canvasWidth + x)] = color;
}

void Canvas::blend(int x, int y, Rgba color) {
    if (!inside(x, y) || color.a == 0) return;
    Rgba& target = pixels[static_cast<std::size_t>(y * canvasWidth + x)];
    const int sourceAlpha = color.a;
    const int outAlpha = sourceAlpha + target.a * (255 - sourceAlpha) / 255;
    if (outAlpha == 0) return;
    auto channel = [&](int source, int destination) {
        return (source * sourceAlpha + destination * target.a * (255 - sourceAlpha) / 255) / outAlpha;
    };
    target = rgb(channel(color.r, target.r), channel(color.g, target.g), channel(color.b, target.b), outAlpha);
}

void Canvas::fillRect(int x, int y, int width, int height, Rgba color) {
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) blend(column, row, color);
}

void Canvas::setRect(int x, int y, int width, int height, Rgba color) {
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) set(column, row, color);
}

void Canvas::line(int x0, int y0, int x1, int y1, Rgba color) {
    const int deltaX = std::abs(x1 - x0);
    const int deltaY = -std::abs(y1 - y0);
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    int error = deltaX + deltaY;
    while (true) {
        blend(x0, y0, color);
        if (x0 == x1 && y0 == y1) break;
        const int doubled = 2 * error;
        if (doubled >= deltaY) {
            error += deltaY;
            x0 += stepX;
        }
        if (doubled <= deltaX) {
            error += deltaX;
            y0 += stepY;
        }
    }
}

void Canvas::disc(int centerX, int centerY, int radius, Rgba color) { ring(centerX, centerY, radius, -1, color); }

void Canvas::ring(int centerX, int centerY, int outerRadius, int innerRadius, Rgba color) {
    const int outer = outerRadius * outerRadius + outerRadius;
    const int inner = innerRadius < 0 ? -1 : innerRadius * innerRadius + innerRadius;
    for (int y = -outerRadius; y <= outerRadius; ++y)
        for (int x = -outerRadius; x <= outerRadius; ++x) {
            const int distance = x * x + y * y;
            if (distance <= outer && distance > inner) blend(centerX + x, centerY + y, color);
        }
}

void Canvas::glow(int centerX, int centerY, int radiusX, int radiusY, Rgba color) {
    for (int y = -radiusY; y <= radiusY; ++y)
        for (int x = -radiusX; x <= radiusX; ++x) {
            // Distance in 1/1024ths of the radius, squared, kept in integers.
            const int distance = x * x * 1024 / (radiusX * radiusX) + y * y * 1024 / (radiusY * radiusY);
            if (distance >= 1024) continue;
            const int falloff = (1024 - distance) * (1024 - distance) / 1024;
            blend(centerX + x, centerY + y, withAlpha(color, color.a * falloff / 1024));
        }
}

void Canvas::paste(const Canvas& source, int x, int y) {
    pasteCell(source, 0, 0, source.width(), source.height(), x, y);
}

void Canvas::pasteCell(const Canvas& source, int sourceX, int sourceY, int width, int height, int x, int y) {
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            blend(x + column, y + row, source.get(sourceX + column, sourceY + row));
}

void Canvas::copyFrom(const Canvas& source, int x, int y) {
    for (int row = 0; row < source.height(); ++row)
        for (int column = 0; column < source.width(); ++column) set(x + column, y + row, source.get(column, row));
}

Canvas Canvas::rotatedClockwise() const {
    Canvas turned(canvasHeight, canvasWidth);
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x) turned.set(canvasHeight - 1 - y, x, get(x, y));
    return turned;
}

Canvas Canvas::mirroredHorizontally() const {
    Canvas mirrored(canvasWidth, canvasHeight);
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x) mirrored.set(canvasWidth - 1 - x, y, get(x, y));
    return mirrored;
}

Canvas Canvas::mirroredVertically() const {
    Canvas mirrored(canvasWidth, canvasHeight);
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x) mirrored.set(x, canvasHeight - 1 - y, get(x, y));
    return mirrored;
}

Canvas Canvas::cropped(int x, int y, int width, int height) const {
    Canvas part(width, height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) part.set(column, row, get(x + column, y + row));
    return part;
}

// --- PNG input and output ---

bool Canvas::exportPng(const std::string& path) const {
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    Image image = GenImageColor(canvasWidth, canvasHeight, BLANK);
    // GenImageColor makes R8G8B8A8 pixels, the same layout as Rgba.
    std::memcpy(image.data, pixels.data(), pixels.size() * sizeof(Rgba));
    const bool written = ExportImage(image, path.c_str());
    UnloadImage(image);
    return written;
}

Canvas Canvas::loadPng(const std::string& path) {
    Image image = LoadImage(path.c_str());
    if (image.data == nullptr || image.width < 1 || image.height < 1) {
        UnloadImage(image);
        return Canvas(0, 0);
    }
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Canvas loaded(image.width, image.height);
    std::memcpy(loaded.pixels.data(), image.data, loaded.pixels.size() * sizeof(Rgba));
    UnloadImage(image);
    return loaded;
}
