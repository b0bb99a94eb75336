#include "check/roomPicture.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>

#include "check/fileKind.h"
#include "core/dataPaths.h"
#include "core/sourceDocument.h"
#include "tilemap/mapFile.h"

using nlohmann::json;

namespace {

// One channel of an 8-bit frame after blending with (source alpha, one minus source alpha): each
// product rounded to the nearest step, as the fixed-function blend of an 8-bit target does.
unsigned char blendChannel(unsigned source, unsigned destination, unsigned alpha) {
    const unsigned sum = (source * alpha + 127) / 255 + (destination * (255 - alpha) + 127) / 255;
    return static_cast<unsigned char>(std::min(sum, 255u));
}

// A layer as drawn: its cell (or its whole sheet), in R8G8B8A8.
OwnedImage layerImage(const Image& sheet, bool raw, LayerCell cell, int tileWidth, int tileHeight) {
    Image pixels = raw ? ImageCopy(sheet) : copyCell(sheet, cell.x, cell.y, tileWidth, tileHeight);
    ImageFormat(&pixels, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    return OwnedImage(pixels);
}

// Whether copyCell cuts a plain rectangle of the sheet, so that the layer can be blended from the
// sheet itself.
bool isPlain(const Image& sheet) {
    return holdsPixels(sheet) && sheet.mipmaps <= 1 && sheet.format < PIXELFORMAT_COMPRESSED_DXT1_RGB;
}

// The room's sheets in R8G8B8A8, each converted once per picture.
class SheetPixels {
public:
    const Image& of(const Image& sheet) {
        auto found = converted.find(&sheet);
        if (found == converted.end()) {
            OwnedImage copy(ImageCopy(sheet));
            ImageFormat(&copy.image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
            found = converted.emplace(&sheet, std::move(copy)).first;
        }
        return found->second.image;
    }

private:
    std::map<const Image*, OwnedImage> converted;
};

// Lays the rectangle (x, y, width, height) of `source`, already clipped to it, over `canvas` at
// (left, top), as blendOver does.
void blendRegion(Image& canvas, const Image& source, int x, int y, int width, int height, int left, int top) {
    const Image region{static_cast<unsigned char*>(source.data) + (static_cast<std::size_t>(y) * source.width + x) * 4,
                       width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    // blendOver reads rows `source.width` apart: a view of the sheet needs its own stride.
    for (int row = 0; row < height; ++row) {
        const Image line{static_cast<unsigned char*>(region.data) + static_cast<std::size_t>(row) * source.width * 4,
                         width, 1, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
        blendOver(canvas, line, left, top + row);
    }
}

// The pixels a layer drawn at (left, top) covers on the canvas.
std::uint64_t coveredPixels(const Image& canvas, int width, int height, int left, int top) {
    const long long columns =
        std::min<long long>(left + static_cast<long long>(width), canvas.width) - std::max(left, 0);
    const long long rows = std::min<long long>(top + static_cast<long long>(height), canvas.height) - std::max(top, 0);
    return columns > 0 && rows > 0 ? static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows) : 0;
}

}  // namespace

void blendOver(Image& canvas, const Image& layer, int x, int y) {
    if (canvas.data == nullptr || layer.data == nullptr) return;
    auto* target = static_cast<unsigned char*>(canvas.data);
    const auto* source = static_cast<const unsigned char*>(layer.data);
    const int firstRow = std::max(0, -y);
    const int lastRow = std::min(layer.height, canvas.height - y);
    const int firstColumn = std::max(0, -x);
    const int lastColumn = std::min(layer.width, canvas.width - x);
    for (int row = firstRow; row < lastRow; ++row) {
        for (int column = firstColumn; column < lastColumn; ++column) {
            const unsigned char* from = source + (static_cast<std::size_t>(row) * layer.width + column) * 4;
            unsigned char* to = target + (static_cast<std::size_t>(row + y) * canvas.width + column + x) * 4;
            const unsigned alpha = from[3];
            for (int channel = 0; channel < 3; ++channel) to[channel] = blendChannel(from[channel], to[channel], alpha);
            // Coverage adds up as a layer over a frame does: an opaque frame stays opaque, so the
            // picture shows the game's colours in any viewer.
            to[3] = static_cast<unsigned char>(alpha + (to[3] * (255 - alpha) + 127) / 255);
        }
    }
}

ComposedRoom composeRoom(const std::string& path, SheetStore& sheets, RoomOrigin origin) {
    ComposedRoom room;
    const SourceDocument source = readRoomDocument(path);
    if (!source.parsed()) return room;
    const json& document = source.value;
    std::string defaultTexture;
    // The layers in the order they are built, which fixes the random draws: each its sheet and cell,
    // composed only when it is laid on a picture. A tile is built before the default tiles in front
    // of it but placed after them, so each tile keeps the places of its layers in this list where
    // the game keeps its layers' picture ids.
    try {
        mapFile::readHeader(document, room.width, room.height, room.tileWidth, room.tileHeight, defaultTexture);
        room.hasSize = true;
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(room.width) * static_cast<std::uint64_t>(room.tileWidth) *
            static_cast<std::uint64_t>(room.height) * static_cast<std::uint64_t>(room.tileHeight);
        if (pixels > kMaxPicturePixels) {
            room.refusal = "it is " + std::to_string(static_cast<std::uint64_t>(room.width) * room.tileWidth) + " × " +
                           std::to_string(static_cast<std::uint64_t>(room.height) * room.tileHeight) +
                           " pixels, past the picture budget of " + std::to_string(kMaxPicturePixels) + " pixels";
            return room;
        }
        mapFile::readRows(
            document, room.width,
            [&](const json& entry, bool isDefault, int column, int row) {
                Tile tile = mapFile::readTile(entry, isDefault, column, row, room.width, defaultTexture);
                for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                    const Image& sheet = sheets.sheet(tile.sprites[layer], kMissingTexturePath);
                    const bool raw = tile.rawFlags[layer];
                    const LayerPlace place{origin, tile.column, tile.row, static_cast<std::uint32_t>(layer)};
                    const LayerCell cell = chooseLayerCell(sheet, raw, room.tileWidth, room.tileHeight, place);
                    tile.images.push_back(LayerImage{static_cast<std::uint32_t>(room.layers.size())});
                    room.layers.push_back(ComposedRoom::Layer{&sheet, raw, cell});
                }
                return tile;
            },
            room.rows);
        room.loaded = true;
    } catch (const std::exception&) {
        // As in the game: the rows completed before the failure are shown.
    }
    return room;
}

void drawComposedRoom(const ComposedRoom& room, Image& canvas, int x, int y, std::uint64_t& blended,
                      std::uint64_t budget) {
    SheetPixels sheetPixels;
    for (const std::vector<Tile>& row : room.rows) {
        for (const Tile& tile : row) {
            const int left = x + tile.column * room.tileWidth;
            const int top = y + tile.row * room.tileHeight;
            for (const LayerImage& image : tile.images) {
                const ComposedRoom::Layer& layer = room.layers[image.id];
                const Image& sheet = *layer.sheet;
                if (!isPlain(sheet)) {
                    const OwnedImage pixels = layerImage(sheet, layer.raw, layer.cell, room.tileWidth, room.tileHeight);
                    blended += coveredPixels(canvas, pixels.image.width, pixels.image.height, left, top);
                    if (blended <= budget) blendOver(canvas, pixels.image, left, top);
                    continue;
                }
                // The cell as copyCell cuts it: clipped to the sheet.
                const int cellX = layer.raw ? 0 : layer.cell.x;
                const int cellY = layer.raw ? 0 : layer.cell.y;
                const int width = layer.raw ? sheet.width : std::min(room.tileWidth, sheet.width - cellX);
                const int height = layer.raw ? sheet.height : std::min(room.tileHeight, sheet.height - cellY);
                blended += coveredPixels(canvas, width, height, left, top);
                if (blended <= budget)
                    blendRegion(canvas, sheetPixels.of(sheet), cellX, cellY, width, height, left, top);
            }
        }
    }
}

RoomPicture drawRoomPicture(const std::string& path, SheetStore& sheets, RoomOrigin origin) {
    RoomPicture picture;
    const ComposedRoom room = composeRoom(path, sheets, origin);
    picture.hasSize = room.hasSize;
    picture.loaded = room.loaded;
    picture.refusal = room.refusal;
    picture.tileWidth = room.tileWidth;
    picture.tileHeight = room.tileHeight;
    if (!picture.hasSize || !picture.refusal.empty()) return picture;
    // Within the picture budget, so the sides and their product fit an int.
    picture.image = OwnedImage(GenImageColor(room.width * room.tileWidth, room.height * room.tileHeight, BLACK));
    ImageFormat(&picture.image.image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    std::uint64_t blended = 0;
    drawComposedRoom(room, picture.image.image, 0, 0, blended);
    for (const std::vector<Tile>& row : room.rows) {
        for (const Tile& tile : row) {
            if (tile.exit >= 0) picture.doors.push_back(DoorTile{tile.exit, tile.column, tile.row});
        }
    }
    if (blended > kMaxBlendedPixels) {
        picture.image = OwnedImage();
        picture.refusal = "its layers cover " + std::to_string(blended) + " pixels in all, past the budget of " +
                          std::to_string(kMaxBlendedPixels) + " pixels blended for one picture";
    }
    return picture;
}
