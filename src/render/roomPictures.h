// One small picture per room for the overview's far zoom, made once per generation: a room a few
// pixels wide is drawn as one rectangle of a page of these rather than as its hundreds of layers.
// Texel (i, j) of a room's picture shows its layers as they are drawn at the world texel in the
// middle of the kScale x kScale square it stands for, so where a pixel spans kScale world units or
// more, each pixel shows the room's layers at a point of its own square.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <raylib.h>

#include "core/workCrew.h"
#include "render/atlasPages.h"
#include "render/drawView.h"

class LayerPictures;
class Map;

class RoomPictures {
public:
    // World units per texel of a room's picture.
    static constexpr int kScale = 16;
    // Passes of at most this zoom draw rooms of the overview from their pictures.
    static constexpr float kMaxZoom = 1.0f / static_cast<float>(kScale);

    // Makes the picture of every room that has tiles, drawn as the overview draws it (fully opaque),
    // on the crew's threads and the calling one, and uploads them in pages. Needs the graphics context.
    void make(const std::vector<Map>& rooms, const LayerPictures& pictures, WorkCrew& crew);
    // Releases the pages. Needs the graphics context.
    void release();

    // Draws the picture of the room in `slot` over the world rectangle it stands for; false, having
    // drawn nothing, where there is none.
    bool draw(std::size_t slot) const;
    // GPU memory of the pages, in bytes.
    std::size_t gpuBytes() const { return pages.gpuBytes(); }

private:
    struct Placed {
        std::uint32_t id = 0;  // in the pages; 0 for none
        Rectangle world{};     // what the picture stands for
    };
    AtlasPages pages;
    std::vector<Placed> bySlot;
};
