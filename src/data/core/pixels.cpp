/*
 * Makes, cuts, flips, resamples, combines and draws on four-byte RGBA pictures in memory, and
 * encodes them as PNG. Functions that return a picture start from a zeroed, so fully transparent,
 * buffer or a copy, while the drawing ones change their target in place. Clipping sits in two
 * helpers for drawing: place and blendOver hand a per-pixel step to forEachOverlap, while
 * rectangles and lines end in setPixel. Resampling runs in two passes, one per axis, with weights
 * from sharesAlong.
 */
#include "core/pixels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// One private copy of stb_image_write, the encoder raylib's PNG export used (the same version, so
// the same bytes): static functions only, to memory only.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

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

// Overwrites all four channels without blending, and ignores a position outside the picture;
// drawLine relies on that for lines that leave the target.
void setPixel(Pixels& target, int x, int y, PixelColour colour) {
    if (x < 0 || y < 0 || x >= target.width || y >= target.height) return;
    std::uint8_t* pixel = target.at(x, y);
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
    pixel[3] = colour.a;
}

// The source pixels a target pixel covers along one axis, each with the share of the target pixel
// it covers.
struct Share {
    int source = 0;
    double weight = 0.0;
};

// Target pixel t covers the source range from t * step to (t + 1) * step. Shrinking 3 pixels to 2
// gives a step of 1.5: target 0 takes source 0 with weight 2/3 and source 1 with 1/3, target 1
// takes source 1 with 1/3 and source 2 with 2/3. Dividing by step makes the weights of one target
// pixel add up to 1, apart from rounding.
std::vector<std::vector<Share>> sharesAlong(int sourceLength, int targetLength) {
    std::vector<std::vector<Share>> shares(static_cast<std::size_t>(targetLength));
    const double step = static_cast<double>(sourceLength) / targetLength;
    for (int target = 0; target < targetLength; ++target) {
        const double begin = target * step;
        const double end = begin + step;
        for (int source = static_cast<int>(begin); source < sourceLength && source < end; ++source) {
            const double covered = std::min(end, source + 1.0) - std::max(begin, static_cast<double>(source));
            if (covered > 0.0) shares[static_cast<std::size_t>(target)].push_back(Share{source, covered / step});
        }
    }
    return shares;
}

}  // namespace

Pixels filled(int width, int height, PixelColour colour) {
    // A negative size becomes 0 here, because the constructor casts to size_t, where a negative
    // number would turn into a huge one.
    Pixels out(std::max(width, 0), std::max(height, 0));
    fillRectangle(out, 0, 0, out.width, out.height, colour);
    return out;
}

Pixels cut(const Pixels& source, int x, int y, int width, int height) {
    // The new buffer is all zeros, so pixels skipped below stay transparent. The size is not
    // clamped as in filled: width and height must not be negative.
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
        // Swapping the axes swaps the size too: a 2 x 3 picture becomes 3 x 2, and the pixel at
        // (x, y) moves to (y, x).
        step = Pixels(source.height, source.width);
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) std::memcpy(step.at(y, x), source.at(x, y), 4);
        }
    }
    Pixels out(step.width, step.height);
    for (int y = 0; y < step.height; ++y) {
        for (int x = 0; x < step.width; ++x) {
            // The mirrors use the size after the swap, so diagonal with horizontal turns the
            // picture a quarter clockwise: the source's top-left pixel ends at the top right.
            const int fromX = horizontal ? step.width - 1 - x : x;
            const int fromY = vertical ? step.height - 1 - y : y;
            std::memcpy(out.at(x, y), step.at(fromX, fromY), 4);
        }
    }
    return out;
}

Pixels scaled(const Pixels& source, int width, int height) {
    if (width < 1 || height < 1) return {};
    // With no source pixels to average, the result has the requested size and is transparent.
    if (source.empty()) return Pixels(width, height);
    const std::vector<std::vector<Share>> across = sharesAlong(source.width, width);
    const std::vector<std::vector<Share>> down = sharesAlong(source.height, height);
    // Across first, into colours premultiplied by alpha, then down.
    std::vector<double> rows(static_cast<std::size_t>(source.height) * width * 4, 0.0);
    // The intermediate has the target's width but still the source's height; the second pass
    // reduces or stretches it to the target's height.
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < width; ++x) {
            double* to = rows.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            for (const Share& share : across[static_cast<std::size_t>(x)]) {
                const std::uint8_t* from = source.at(share.source, y);
                // Weighing colour by alpha keeps the hidden colour of transparent pixels out of
                // the average. Opaque red and a transparent pixel, half each, give alpha 127.5,
                // stored as 128, and dividing the colour sum by 127.5 brings red back to 255.
                const double alpha = from[3] * share.weight;
                for (int channel = 0; channel < 3; ++channel) to[channel] += from[channel] * alpha;
                to[3] += alpha;
            }
        }
    }
    Pixels out(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum[4] = {0.0, 0.0, 0.0, 0.0};
            for (const Share& share : down[static_cast<std::size_t>(y)]) {
                const double* from = rows.data() + (static_cast<std::size_t>(share.source) * width + x) * 4;
                for (int channel = 0; channel < 4; ++channel) sum[channel] += from[channel] * share.weight;
            }
            std::uint8_t* to = out.at(x, y);
            to[3] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[3]), 0L, 255L));
            // Colour stays zero where alpha rounds to 0, which also keeps a sum of zero from being
            // divided by below.
            if (to[3] == 0) continue;
            for (int channel = 0; channel < 3; ++channel)
                to[channel] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[channel] / sum[3]), 0L, 255L));
        }
    }
    return out;
}

void place(Pixels& target, const Pixels& source, int x, int y) {
    forEachOverlap(target, source, x, y, [](std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 4); });
}

void blendOver(Pixels& target, const Pixels& source, int x, int y) {
    forEachOverlap(target, source, x, y, [](std::uint8_t* to, const std::uint8_t* from) {
        const int sourceAlpha = from[3];
        // Must come before the division below: with both alphas 0, outAlpha255 would be 0.
        if (sourceAlpha == 0) return;
        // In both cases keptAlpha would be 0 and the formula would give the source pixel anyway,
        // so it is copied directly.
        if (sourceAlpha == 255 || to[3] == 0) {
            std::memcpy(to, from, 4);
            return;
        }
        // Straight alpha over: the result's alpha and its colour weighted by both alphas.
        const int keptAlpha = to[3] * (255 - sourceAlpha);  // in 255ths of 255ths
        // Source alpha 128 over an opaque pixel: keptAlpha is 255 * 127 = 32385 and outAlpha255 is
        // 32640 + 32385 = 65025, which gives alpha 255. Colour 200 over 100 then becomes 150. The
        // largest weighted sum, 255 * 65025, fits an int.
        const int outAlpha255 = sourceAlpha * 255 + keptAlpha;
        for (int channel = 0; channel < 3; ++channel) {
            const int weighted = from[channel] * sourceAlpha * 255 + to[channel] * keptAlpha;
            to[channel] = static_cast<std::uint8_t>((weighted + outAlpha255 / 2) / outAlpha255);
        }
        to[3] = static_cast<std::uint8_t>((outAlpha255 + 127) / 255);
    });
}

void fillRectangle(Pixels& target, int x, int y, int width, int height, PixelColour colour) {
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // The right and bottom bounds are exclusive: x = -2 with width 5 fills columns 0 to 2. A zero
    // or negative size leaves the loops nothing to do.
    const int right = std::min(x + width, target.width);
    const int bottom = std::min(y + height, target.height);
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) setPixel(target, column, row, colour);
    }
}

void outlineRectangle(Pixels& target, int x, int y, int width, int height, int thickness, PixelColour colour) {
    fillRectangle(target, x, y, width, thickness, colour);
    fillRectangle(target, x, y + height - thickness, width, thickness, colour);
    // The sides fill only the gap between the top and bottom strips: a 10 x 6 rectangle with
    // thickness 2 has sides 2 high. When the height is at most twice the thickness, no sides are
    // drawn.
    fillRectangle(target, x, y + thickness, thickness, height - 2 * thickness, colour);
    fillRectangle(target, x + width - thickness, y + thickness, thickness, height - 2 * thickness, colour);
}

// Bresenham's algorithm, with x0 and y0 as the moving position and dy held negative. Both tests
// use the error from before either step, so one pass can move diagonally. From (0, 0) to (3, 1) it
// sets (0, 0), (1, 0), (2, 1) and (3, 1).
void drawLine(Pixels& target, int x0, int y0, int x1, int y1, PixelColour colour) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        setPixel(target, x0, y0, colour);
        if (x0 == x1 && y0 == y1) return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
}

std::optional<std::string> encodePng(const Pixels& pixels) {
    // The encoder takes the bytes per row as an int, so width * 4 must not overflow.
    if (pixels.empty() || pixels.width > INT_MAX / 4) return std::nullopt;
    int size = 0;
    unsigned char* encoded =
        stbi_write_png_to_mem(pixels.rgba.data(), pixels.width * 4, pixels.width, pixels.height, 4, &size);
    if (encoded == nullptr || size <= 0) {
        std::free(encoded);
        return std::nullopt;
    }
    std::string content(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    // The encoder's buffer is from malloc and belongs to this function, so it is freed once its
    // bytes are copied into the string.
    std::free(encoded);
    return content;
}
