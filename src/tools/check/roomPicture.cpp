/*
 * Turns one room file into an image and a list of its door tiles. drawRoomPicture furnishes the
 * room and checks its size before the canvas is allocated, then drawFurnishedRoom lays each tile's
 * layers through blendRegion, which does the clipping and blending. A running pixel count passed
 * by reference limits the work, and the caller must compare it with the budget afterwards to learn
 * whether layers were left out.
 */
#include "check/roomPicture.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>

#include "core/workCrew.h"

namespace {

// One channel of an 8-bit frame after blending with (source alpha, one minus source alpha): each
// product rounded to the nearest step, as the fixed-function blend of an 8-bit target does.
unsigned char blendChannel(unsigned source, unsigned destination, unsigned alpha) {
    // Adding 127 before dividing by 255 rounds to the nearest step. Source 1 over 2 at alpha 128
    // gives (128 + 127) / 255 = 1 plus (254 + 127) / 255 = 1, so 2, where rounding the sum once
    // would give 1.
    const unsigned sum = (source * alpha + 127) / 255 + (destination * (255 - alpha) + 127) / 255;
    return static_cast<unsigned char>(std::min(sum, 255u));
}

// Lays the rectangle (x, y, width, height) of `source` over `canvas` at (left, top), as
// blendOverAsTheGpu does, clipped to both.
void blendRegion(Pixels& canvas, const Pixels& source, int x, int y, int width, int height, int left, int top) {
    if (canvas.empty() || source.empty()) return;
    // Rows and columns are offsets within the rectangle, so one index serves both images. With top
    // = -5 the first row is 5; a rectangle wholly outside either image leaves an empty range.
    const int firstRow = std::max({0, -y, -top});
    const int lastRow = std::min({height, source.height - y, canvas.height - top});
    const int firstColumn = std::max({0, -x, -left});
    const int lastColumn = std::min({width, source.width - x, canvas.width - left});
    for (int row = firstRow; row < lastRow; ++row) {
        for (int column = firstColumn; column < lastColumn; ++column) {
            const std::uint8_t* from = source.at(x + column, y + row);
            std::uint8_t* to = canvas.at(left + column, top + row);
            const unsigned alpha = from[3];
            for (int channel = 0; channel < 3; ++channel) to[channel] = blendChannel(from[channel], to[channel], alpha);
            // Coverage adds up as a layer over a frame does: an opaque frame stays opaque, so the
            // picture shows the game's colours in any viewer.
            to[3] = static_cast<std::uint8_t>(alpha + (to[3] * (255 - alpha) + 127) / 255);
        }
    }
}

// The pixels a layer drawn at (left, top) covers on the canvas.
std::uint64_t coveredPixels(const Pixels& canvas, int width, int height, int left, int top) {
    // Clipped to the canvas but not to the sheet, so the count can exceed what blendRegion visits.
    // Width 32 at left = -10 on a canvas 640 wide gives 22 columns.
    const long long columns =
        std::min<long long>(left + static_cast<long long>(width), canvas.width) - std::max(left, 0);
    const long long rows = std::min<long long>(top + static_cast<long long>(height), canvas.height) - std::max(top, 0);
    // Both are tested because two negative extents would multiply to a positive count.
    return columns > 0 && rows > 0 ? static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows) : 0;
}

}  // namespace

void blendOverAsTheGpu(Pixels& canvas, const Pixels& layer, int x, int y) {
    blendRegion(canvas, layer, 0, 0, layer.width, layer.height, x, y);
}

void drawFurnishedRoom(const FurnishedRoom& room, const LayerPictures& pictures, Pixels& canvas, int x, int y,
                       std::uint64_t& blended, std::uint64_t budget) {
    const std::size_t shown = room.tileCount();
    for (std::size_t place = 0; place < shown; ++place) {
        const RoomTemplate::TemplateTile& tile = room.roomTemplate->tiles[place];
        const int left = x + tile.column * room.roomTemplate->tileWidth;
        const int top = y + tile.row * room.roomTemplate->tileHeight;
        for (std::uint32_t layer = tile.firstLayer; layer < tile.firstLayer + tile.layerCount; ++layer) {
            const std::uint32_t id = room.pictureIds[layer];
            // Skipped before the lookup, so such a layer adds nothing to the count.
            if (id == 0 || id > pictures.size()) continue;
            const LayerImage& image = pictures.image(id);
            const std::shared_ptr<const Pixels>& sheet = pictures.sheets()[image.sheet].source;
            if (sheet == nullptr || sheet->empty() || image.width < 1 || image.height < 1) continue;
            blended += coveredPixels(canvas, image.width, image.height, left, top);
            // The count only grows, so once a layer passes the budget every later one is skipped
            // too, however small, also in later calls that share the counter and budget.
            if (blended <= budget) blendRegion(canvas, *sheet, image.x, image.y, image.width, image.height, left, top);
        }
    }
}

std::optional<std::string> pictureSizeRefusal(const FurnishedRoom& furnished) {
    const RoomTemplate& room = furnished.header();
    // Widened before multiplying, so large sides do not overflow an int. Exactly the budget
    // passes: 4096 × 4096 is drawn, 4097 × 4096 is refused.
    const std::uint64_t width = static_cast<std::uint64_t>(room.width) * static_cast<std::uint64_t>(room.tileWidth);
    const std::uint64_t height = static_cast<std::uint64_t>(room.height) * static_cast<std::uint64_t>(room.tileHeight);
    if (width * height <= kMaxPicturePixels) return std::nullopt;
    return "it is " + std::to_string(width) + " × " + std::to_string(height) + " pixels, past the picture budget of " +
           std::to_string(kMaxPicturePixels) + " pixels";
}

RoomPicture drawRoomPicture(const std::string& path, RoomOrigin origin) {
    RoomPicture picture;
    LayerPictures pictures;
    WorkCrew alone(0);
    const FurnishedDungeon dungeon = furnish({RoomRequest{path, origin}}, pictures, alone);
    const FurnishedRoom& furnished = *dungeon.rooms.front();
    const RoomTemplate& room = furnished.header();
    picture.hasSize = room.headerFields >= 4;
    // Not a condition for drawing: a room that did not load whole still gets a picture of the
    // tiles it has.
    picture.loaded = furnished.loaded;
    picture.tileWidth = room.tileWidth;
    picture.tileHeight = room.tileHeight;
    // Image and refusal both stay empty here, so callers tell this case by hasSize.
    if (!picture.hasSize) return picture;
    if (const std::optional<std::string> refusal = pictureSizeRefusal(furnished)) {
        picture.refusal = *refusal;
        return picture;
    }
    // Within the picture budget, so the sides and their product fit an int.
    picture.image = filled(room.width * room.tileWidth, room.height * room.tileHeight, kOpaqueBlack);
    std::uint64_t blended = 0;
    drawFurnishedRoom(furnished, pictures, picture.image, 0, 0, blended);
    const std::size_t shown = furnished.tileCount();
    for (std::size_t place = 0; place < shown; ++place) {
        const RoomTemplate::TemplateTile& tile = room.tiles[place];
        if (tile.exit >= 0) picture.doors.push_back(DoorTile{tile.exit, tile.column, tile.row});
    }
    // The canvas now lacks some layers, so it is dropped rather than returned incomplete; the
    // doors gathered above are kept.
    if (blended > kMaxBlendedPixels) {
        picture.image = Pixels();
        picture.refusal = "its layers cover " + std::to_string(blended) + " pixels in all, past the budget of " +
                          std::to_string(kMaxBlendedPixels) + " pixels blended for one picture";
    }
    return picture;
}
