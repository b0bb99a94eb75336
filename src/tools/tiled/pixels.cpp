#include "tiled/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tiled/diagnostics.h"
#include "tiled/fileWrite.h"
#include "tilemap/imageDecode.h"
#include "tilemap/sheetStore.h"

namespace tiled {

std::optional<Pixels> loadPixels(const std::string& path, std::string* problem, std::uint64_t* pixelsLeft) {
    std::string refusal;
    std::uint64_t unlimited = UINT64_MAX;
    Pixels pixels = loadSheetPixels(path, SheetLimits{kMaxSheetFileBytes, kMaxSheetPixels}, refusal,
                                    pixelsLeft != nullptr ? *pixelsLeft : unlimited);
    if (pixels.empty()) {
        if (problem != nullptr) {
            // The refusal names the path first.
            if (refusal.rfind(path + " ", 0) == 0) refusal.erase(0, path.size() + 1);
            *problem = refusal.empty() ? "it is missing, unreadable or no image the game can decode" : refusal;
        }
        return std::nullopt;
    }
    return pixels;
}

bool savePixels(const Pixels& pixels, const std::string& path) {
    // Encoded in memory, so that the file is written as every other file of the tool is.
    const std::optional<std::string> content = encodePng(pixels);
    if (!content) return false;
    writeFileAtomically(path, *content);
    return true;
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
