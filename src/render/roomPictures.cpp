#include "render/roomPictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/layerComposite.h"
#include "render/map.h"
#include "tilemap/layerPictures.h"

namespace {

// The picture of one room, kScale world units a texel, from the corner of its drawn bounds. Each
// texel blends the layers that cover its middle world texel, in drawing order, as drawing them into
// the overview does (colour over colour, coverage accumulating), and keeps the colour unmultiplied,
// so that drawing the texel there gives what drawing the layers gives.
Image roomPicture(const Map& room, const LayerPictures& pictures) {
    constexpr int kScale = RoomPictures::kScale;
    const Rectangle bounds = room.drawnBounds();
    const int width = static_cast<int>(std::ceil(bounds.width / kScale));
    const int height = static_cast<int>(std::ceil(bounds.height / kScale));
    if (width < 1 || height < 1) return Image{};
    // Texel (i, j) stands for the square from the corner plus (i, j) * kScale: its centre is the middle.
    const PixelGrid grid{static_cast<double>(bounds.x) / kScale, static_cast<double>(bounds.y) / kScale, 1.0 / kScale,
                         width, height};
    std::vector<float> colour(static_cast<std::size_t>(width) * height * 3, 0.0f);
    std::vector<float> coverage(static_cast<std::size_t>(width) * height, 0.0f);
    forEachLayerTexel(
        room, pictures, grid, [](std::uint32_t) { return true; },
        [&](std::size_t at, const unsigned char* texel, unsigned char) {
            const float alpha = texel[3] / 255.0f;
            for (int channel = 0; channel < 3; ++channel)
                colour[at * 3 + channel] = texel[channel] * alpha + colour[at * 3 + channel] * (1.0f - alpha);
            coverage[at] = alpha + coverage[at] * (1.0f - alpha);
        });
    Image picture = GenImageColor(width, height, BLANK);
    auto* out = static_cast<unsigned char*>(picture.data);
    for (std::size_t at = 0; at < coverage.size(); ++at) {
        if (coverage[at] <= 0.0f) continue;
        for (int channel = 0; channel < 3; ++channel) {
            const float unmultiplied = std::min(255.0f, colour[at * 3 + channel] / coverage[at]);
            out[at * 4 + channel] = static_cast<unsigned char>(unmultiplied + 0.5f);
        }
        out[at * 4 + 3] = static_cast<unsigned char>(coverage[at] * 255.0f + 0.5f);
    }
    return picture;
}

}  // namespace

void RoomPictures::make(const std::vector<Map>& rooms, const LayerPictures& pictures, WorkCrew& crew) {
    release();
    // The rooms' pictures are independent of each other: made on the crew's threads, slot by slot.
    std::vector<Image> images(rooms.size(), Image{});
    try {
        crew.parallelFor(rooms.size(), [&](std::size_t slot) {
            const Map& room = rooms[slot];
            if (room.hasTiles() && room.pictures == &pictures) images[slot] = roomPicture(room, pictures);
        });
    } catch (...) {
        for (Image& image : images) UnloadImage(image);
        throw;
    }

    LayerPictures made;
    bySlot.assign(rooms.size(), Placed{});
    for (std::size_t slot = 0; slot < rooms.size(); ++slot) {
        const Map& room = rooms[slot];
        Image picture = images[slot];
        if (picture.data == nullptr) continue;
        const std::string key = std::to_string(slot);
        const Rectangle bounds = room.drawnBounds();
        bySlot[slot] = Placed{made.add(key, key, picture, 0, 0, picture.width, picture.height),
                              Rectangle{bounds.x, bounds.y, static_cast<float>(picture.width * kScale),
                                        static_cast<float>(picture.height * kScale)}};
        UnloadImage(picture);
    }
    pages.pack(made);
}

void RoomPictures::release() {
    pages.release();
    bySlot.clear();
}

bool RoomPictures::draw(std::size_t slot) const {
    if (slot >= bySlot.size() || bySlot[slot].id == 0) return false;
    const AtlasPages::Place* place = pages.find(bySlot[slot].id);
    if (place == nullptr) return false;
    DrawTexturePro(pages.page(place->page), place->source, bySlot[slot].world, Vector2{0.0f, 0.0f}, 0.0f, WHITE);
    return true;
}
