/*
 * Clears the pixel buffer, cuts it into horizontal bands and shares these out over the crew. A
 * band goes through the rooms in slot order, leaves out those that are hidden or out of its reach,
 * and blends the rest into its own rows. No two bands write the same row, so the blending needs no
 * lock.
 */
#include "render/layerComposite.h"

#include <cstring>

#include "render/atlasPages.h"

void compositeRooms(const std::vector<Map>& rooms, const LayerPictures& pictures, const AtlasPages& pages,
                    const PixelGrid& grid, WorkCrew& crew, unsigned char* pixels, const PaintRoom& paintRoom) {
    if (grid.width < 1 || grid.height < 1) return;
    std::memset(pixels, 0, static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.height) * 4);
    const auto band = [&](int firstRow, int endRow) {
        PixelGrid part = grid;
        part.top = grid.top + firstRow;
        part.height = endRow - firstRow;
        unsigned char* into = pixels + static_cast<std::size_t>(firstRow) * static_cast<std::size_t>(grid.width) * 4;
        const Rectangle world{static_cast<float>(part.left / part.zoom), static_cast<float>(part.top / part.zoom),
                              static_cast<float>(part.width / part.zoom), static_cast<float>(part.height / part.zoom)};
        const auto blend = [into](std::size_t pixel, const unsigned char* texel, unsigned char tintAlpha) {
            blendOverviewTexel(into + pixel * 4, texel, tintAlpha);
        };
        for (std::size_t slot = 0; slot < rooms.size(); ++slot) {
            const Map& room = rooms[slot];
            // A world unit of slack keeps a room whose edge meets the band's edge within rounding.
            if (!room.showsTiles() || !overlaps(room.drawnBounds(), world, 1.0f)) continue;
            // The callback comes before the check of the pictures, so it may paint a room that is
            // on others. Bands can call it from several threads at once.
            if (paintRoom && paintRoom(slot, part, into)) continue;
            // Picture ids count within one LayerPictures; looked up in another, they would give
            // the wrong images.
            if (room.pictures != &pictures) continue;
            forEachLayerTexel(
                room, pictures, part, [&pages](std::uint32_t id) { return pages.find(id) != nullptr; }, blend);
        }
    };
    // One band of rows for each thread of the crew and the calling one.
    const int bands = static_cast<int>(std::clamp<unsigned>(crew.size() + 1, 1u, static_cast<unsigned>(grid.height)));
    // Multiplying before dividing spreads the remainder: 10 rows in 4 bands start at 0, 2, 5 and
    // 7, and end at 10.
    const auto rowOf = [&](int index) { return static_cast<int>(static_cast<long long>(grid.height) * index / bands); };
    crew.parallelFor(static_cast<std::size_t>(bands), [&](std::size_t index) {
        band(rowOf(static_cast<int>(index)), rowOf(static_cast<int>(index) + 1));
    });
}
