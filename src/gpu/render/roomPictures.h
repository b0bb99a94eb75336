// One small picture per room for the overview's far zoom, made once per generation in main memory:
// a room a few pixels wide is painted from its picture rather than from its hundreds of layers.
// Texel (i, j) of a room's picture shows its layers as they are drawn at the world texel in the
// middle of the kScale x kScale square it stands for, so where a pixel spans kScale world units or
// more, each pixel shows the room's layers at a point of its own square.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <raylib.h>

#include "core/workCrew.h"
#include "render/layerComposite.h"

class AtlasPages;
class LayerPictures;
class Map;

class RoomPictures {
public:
    // World units per texel of a room's picture.
    static constexpr int kScale = 16;
    // Passes of at most this zoom show rooms of the overview from their pictures.
    static constexpr float kMaxZoom = 1.0f / static_cast<float>(kScale);

    // Makes the picture of every room that has tiles, as the overview shows it (fully opaque), in
    // one phase on the crew's threads and the calling one. Needs no graphics context. `beside`, where
    // given, is one more task of the phase, run whole on one thread while the pictures are made; a
    // picture that fails does not cut it short: the first failure is raised once the phase is over.
    void make(const std::vector<Map>& rooms, const LayerPictures& pictures, WorkCrew& crew,
              const std::function<void()>& beside = {});
    void release();

    // The grid's pixels (R8G8B8A8, top row first, premultiplied alpha over a transparent start) with
    // every room of `rooms` that shows its tiles composited in slot order as the overview shows it
    // at a far zoom: from its picture where it has one, otherwise from those of its layers the pages
    // hold. Spread over the crew's threads and the calling one by bands of rows.
    void paint(const std::vector<Map>& rooms, const LayerPictures& pictures, const AtlasPages& pages,
               const PixelGrid& grid, WorkCrew& crew, unsigned char* pixels) const;

    // Whether the room in `slot` has a picture.
    bool has(std::size_t slot) const { return slot < bySlot.size() && !bySlot[slot].texels.empty(); }
    // Main memory of the pictures' texels, in bytes.
    std::size_t bytes() const;

private:
    struct Picture {
        Rectangle world{};  // what the picture stands for, from the corner of the room's drawn bounds
        int width = 0;
        int height = 0;
        std::vector<unsigned char> texels;  // R8G8B8A8, colour unmultiplied, top row first; empty for none
    };
    // Composites the picture into the grid's pixels.
    static void paintPicture(const Picture& picture, const PixelGrid& grid, unsigned char* pixels);

    std::vector<Picture> bySlot;
};
