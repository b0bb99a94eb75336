#include "tiled/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <raylib.h>

#include "tiled/diagnostics.h"
#include "tiled/fileWrite.h"
#include "tilemap/sheetStore.h"

namespace tiled {

std::optional<Pixels> loadPixels(const std::string& path, std::string* problem, std::uint64_t* pixelsLeft) {
    std::string refusal;
    std::uint64_t unlimited = UINT64_MAX;
    Image image = loadSheetImage(path, refusal, pixelsLeft != nullptr ? *pixelsLeft : unlimited);
    if (!holdsPixels(image)) {
        UnloadImage(image);
        if (problem != nullptr) {
            // The refusal names the path first.
            if (refusal.rfind(path + " ", 0) == 0) refusal.erase(0, path.size() + 1);
            *problem = refusal.empty() ? "it is missing, unreadable or no image raylib can decode" : refusal;
        }
        return std::nullopt;
    }
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Pixels pixels(image.width, image.height);
    std::memcpy(pixels.rgba.data(), image.data, pixels.rgba.size());
    UnloadImage(image);
    return pixels;
}

std::optional<std::string> encodePng(const Pixels& pixels) {
    Image image{const_cast<std::uint8_t*>(pixels.rgba.data()), pixels.width, pixels.height, 1,
                PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    int size = 0;
    unsigned char* encoded = ExportImageToMemory(image, ".png", &size);
    if (encoded == nullptr || size <= 0) {
        MemFree(encoded);
        return std::nullopt;
    }
    std::string content(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    MemFree(encoded);
    return content;
}

bool savePixels(const Pixels& pixels, const std::string& path) {
    // Encoded in memory, so that the file is written as every other file of the tool is.
    const std::optional<std::string> content = encodePng(pixels);
    if (!content) return false;
    writeFileAtomically(path, *content);
    return true;
}

Pixels cut(const Pixels& source, int x, int y, int width, int height) {
    Pixels out(width, height);
    for (int row = 0; row < height; ++row) {
        const int sourceY = y + row;
        if (sourceY < 0 || sourceY >= source.height) continue;
        for (int column = 0; column < width; ++column) {
            const int sourceX = x + column;
            if (sourceX < 0 || sourceX >= source.width) continue;
            std::memcpy(out.at(column, row), source.at(sourceX, sourceY), 4);
        }
    }
    return out;
}

Pixels flipped(const Pixels& source, bool horizontal, bool vertical, bool diagonal) {
    Pixels step = source;
    if (diagonal) {
        step = Pixels(source.height, source.width);
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) std::memcpy(step.at(y, x), source.at(x, y), 4);
        }
    }
    Pixels out(step.width, step.height);
    for (int y = 0; y < step.height; ++y) {
        for (int x = 0; x < step.width; ++x) {
            const int fromX = horizontal ? step.width - 1 - x : x;
            const int fromY = vertical ? step.height - 1 - y : y;
            std::memcpy(out.at(x, y), step.at(fromX, fromY), 4);
        }
    }
    return out;
}

void applyOpacityAndTint(Pixels& pixels, float opacity, const Rgba& tint) {
    const int opacity256 = static_cast<int>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 256.0f));
    // Tiled multiplies the tile by the tint weighted by the tint's alpha (tint x alpha), and the
    // tile keeps its own alpha: only the layer's opacity fades a layer.
    const float weight = static_cast<float>(tint.a) / 255.0f;
    const bool tinted = !(tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255);
    const int tintChannels[] = {tint.r, tint.g, tint.b};
    for (std::size_t at = 0; at < pixels.rgba.size(); at += 4) {
        std::uint8_t* pixel = pixels.rgba.data() + at;
        if (tinted && pixel[3] > 0) {
            // An opaque fill of the tint multiplied into the premultiplied pixel, cut back to the
            // pixel's alpha: colour = tint x (colour x alpha + 1 - alpha), then weighted.
            const float alpha = static_cast<float>(pixel[3]) / 255.0f;
            for (int channel = 0; channel < 3; ++channel) {
                const float colour = static_cast<float>(pixel[channel]) / 255.0f;
                const float value =
                    weight * static_cast<float>(tintChannels[channel]) / 255.0f * (colour * alpha + 1.0f - alpha);
                pixel[channel] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
            }
        }
        if (opacity256 < 256) pixel[3] = static_cast<std::uint8_t>((pixel[3] * opacity256) >> 8);
        if (pixel[3] == 0) std::memset(pixel, 0, 4);
    }
}

void makeTransparent(Pixels& pixels, const Rgba& colour) {
    for (std::size_t at = 0; at < pixels.rgba.size(); at += 4) {
        std::uint8_t* pixel = pixels.rgba.data() + at;
        if (pixel[0] == colour.r && pixel[1] == colour.g && pixel[2] == colour.b) std::memset(pixel, 0, 4);
    }
}

namespace {

// Calls visit(targetPixel, sourcePixel) for every pixel of `source` placed with its top-left at
// (x, y) that lies inside `target`.
template <typename Visit>
void forEachOverlap(Pixels& target, const Pixels& source, int x, int y, Visit visit) {
    for (int row = 0; row < source.height; ++row) {
        const int targetY = y + row;
        if (targetY < 0 || targetY >= target.height) continue;
        for (int column = 0; column < source.width; ++column) {
            const int targetX = x + column;
            if (targetX < 0 || targetX >= target.width) continue;
            visit(target.at(targetX, targetY), source.at(column, row));
        }
    }
}

}  // namespace

void place(Pixels& target, const Pixels& source, int x, int y) {
    forEachOverlap(target, source, x, y, [](std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 4); });
}

void blendOver(Pixels& target, const Pixels& source, int x, int y) {
    forEachOverlap(target, source, x, y, [](std::uint8_t* to, const std::uint8_t* from) {
        const int sourceAlpha = from[3];
        if (sourceAlpha == 0) return;
        if (sourceAlpha == 255 || to[3] == 0) {
            std::memcpy(to, from, 4);
            return;
        }
        // Straight alpha over: the result's alpha and its colour weighted by both alphas.
        const int keptAlpha = to[3] * (255 - sourceAlpha);  // in 255ths of 255ths
        const int outAlpha255 = sourceAlpha * 255 + keptAlpha;
        for (int channel = 0; channel < 3; ++channel) {
            const int weighted = from[channel] * sourceAlpha * 255 + to[channel] * keptAlpha;
            to[channel] = static_cast<std::uint8_t>((weighted + outAlpha255 / 2) / outAlpha255);
        }
        to[3] = static_cast<std::uint8_t>((outAlpha255 + 127) / 255);
    });
}

std::uint64_t pixelHash(const Pixels& pixels) {
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (int shift = 0; shift < 32; shift += 8) {
        mix(static_cast<std::uint8_t>(pixels.width >> shift));
        mix(static_cast<std::uint8_t>(pixels.height >> shift));
    }
    for (std::uint8_t byte : pixels.rgba) mix(byte);
    return hash;
}

}  // namespace tiled
