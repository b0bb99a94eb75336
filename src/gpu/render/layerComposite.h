// The rooms' layers composited on the CPU at the pixel centres of a grid, from the decoded sheets'
// pixels, as drawing them with nearest-texel sampling does: each pixel blends, in drawing order, the
// texel of every layer whose rectangle holds its centre. The rooms' far-zoom pictures and the
// overview picture's whole redraws are made this way, on the generation's threads.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <raylib.h>

#include "core/workCrew.h"
#include "render/map.h"
#include "tilemap/layerPictures.h"

class AtlasPages;

// Grid pixel (left + c, top + r) has its centre at world ((left + c + 0.5) / zoom, (top + r + 0.5) /
// zoom); a grid of `width` x `height` pixels from there.
struct PixelGrid {
    double left = 0.0;
    double top = 0.0;
    double zoom = 1.0;
    int width = 0;
    int height = 0;
};

// Calls blend(pixel, texel, alpha) for every pixel of the grid (pixel = r * width + c) and every
// layer of the room that keep(pictureId) keeps and whose rectangle holds the pixel's centre, in
// drawing order, with the layer's nearest texel there (R8G8B8A8) and its tint's alpha (0 to 255).
template <typename Keep, typename Blend>
void forEachLayerTexel(const Map& room, const LayerPictures& pictures, const PixelGrid& grid, Keep keep, Blend blend);

// Lays a layer's texel (R8G8B8A8) with its tint's alpha over a pixel of the overview's picture as its
// blending does: colour over colour, coverage accumulating as in premultiplied alpha. Each product of
// 8-bit values is rounded on its own, as the GPU's blending rounds it.
inline void blendOverviewTexel(unsigned char* pixel, const unsigned char* texel, unsigned tintAlpha) {
    // x * y / 255 for 8-bit values, rounded to the nearest.
    const auto unitProduct = [](unsigned x, unsigned y) {
        const unsigned product = x * y + 128;
        return (product + (product >> 8)) >> 8;
    };
    const auto sum8 = [](unsigned a, unsigned b) { return static_cast<unsigned char>(std::min(255u, a + b)); };
    const unsigned alpha = unitProduct(texel[3], tintAlpha);
    if (alpha == 0) return;
    if (alpha == 255) {
        pixel[0] = texel[0];
        pixel[1] = texel[1];
        pixel[2] = texel[2];
        pixel[3] = 255;
        return;
    }
    for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = sum8(unitProduct(texel[channel], alpha), unitProduct(pixel[channel], 255 - alpha));
    pixel[3] = sum8(alpha, unitProduct(pixel[3], 255 - alpha));
}

// The pixels of a grid (R8G8B8A8, top row first, premultiplied alpha over a transparent start) with
// every room of `rooms` that shows its tiles composited in slot order, as drawing each layer from the
// atlas pages into a target cleared to transparent with the overview's blending gives: colour over
// colour, coverage accumulating. Layers whose picture the pages do not hold are left out, as drawing
// leaves them out. Spread over the crew's threads and the calling one by bands of rows. Where
// paintRoom is given, it may composite a room in view itself, into a band of the grid (its pixels
// at `into`), instead of its layers: it returns whether it did.
using PaintRoom = std::function<bool(std::size_t slot, const PixelGrid& band, unsigned char* into)>;
void compositeRooms(const std::vector<Map>& rooms, const LayerPictures& pictures, const AtlasPages& pages,
                    const PixelGrid& grid, WorkCrew& crew, unsigned char* pixels, const PaintRoom& paintRoom = {});

template <typename Keep, typename Blend>
void forEachLayerTexel(const Map& room, const LayerPictures& pictures, const PixelGrid& grid, Keep keep, Blend blend) {
    // The first pixel along an axis whose centre lies at or after world coordinate `from`.
    const auto firstPixel = [&grid](double from, double origin) {
        return static_cast<long long>(std::ceil(from * grid.zoom - origin - 0.5));
    };
    room.forEachLayer([&](std::uint32_t id, int x, int y, Color tint) {
        if (id == 0 || id > pictures.size() || !keep(id)) return;
        const LayerImage& image = pictures.image(id);
        if (image.width < 1 || image.height < 1) return;
        const Pixels& sheet = *pictures.sheets()[image.sheet].source;
        if (sheet.empty()) return;
        const long long firstColumn = std::max<long long>(0, firstPixel(x, grid.left));
        const long long endColumn = std::min<long long>(grid.width, firstPixel(x + image.width, grid.left));
        const long long firstRow = std::max<long long>(0, firstPixel(y, grid.top));
        const long long endRow = std::min<long long>(grid.height, firstPixel(y + image.height, grid.top));
        if (firstColumn >= endColumn || firstRow >= endRow) return;
        const unsigned char* texels = sheet.rgba.data();
        // The texel under a centre, kept inside the layer where rounding puts a centre on its far edge.
        const double unitsPerPixel = 1.0 / grid.zoom;
        const auto texelAt = [unitsPerPixel](double origin, long long pixel, int start, int length) {
            const double offset = (origin + static_cast<double>(pixel) + 0.5) * unitsPerPixel - start;
            return offset <= 0.0 ? 0 : std::min(static_cast<int>(offset), length - 1);
        };
        // The texel column of every pixel column the layer covers, found once for all its rows.
        thread_local std::vector<int> columnTexels;
        columnTexels.resize(static_cast<std::size_t>(endColumn - firstColumn));
        for (long long column = firstColumn; column < endColumn; ++column)
            columnTexels[static_cast<std::size_t>(column - firstColumn)] =
                4 * texelAt(grid.left, column, x, image.width);
        for (long long row = firstRow; row < endRow; ++row) {
            const int texelRow = texelAt(grid.top, row, y, image.height);
            const unsigned char* line =
                texels + (static_cast<std::size_t>(image.y + texelRow) * sheet.width + image.x) * 4;
            const std::size_t first = static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.width) +
                                      static_cast<std::size_t>(firstColumn);
            for (std::size_t column = 0; column < columnTexels.size(); ++column)
                blend(first + column, line + columnTexels[column], tint.a);
        }
    });
}
