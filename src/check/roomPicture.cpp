#include "check/roomPicture.h"

#include <algorithm>
#include <exception>

#include "check/sourceMap.h"
#include "core/dataPaths.h"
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
            to[3] = blendChannel(alpha, to[3], alpha);
        }
    }
}

ComposedRoom composeRoom(const std::string& path, SheetStore& sheets, std::mt19937& cells) {
    ComposedRoom room;
    const SourceDocument source = SourceDocument::read(path);
    if (!source.parsed()) return room;
    const json& document = source.value;
    std::string defaultTexture;
    // The layers in the order they are built, which fixes the random draws. A tile is built before
    // the default tiles in front of it but placed after them, so each tile keeps the places of its
    // layers in this list where the game keeps its layers' picture ids.
    try {
        mapFile::readHeader(document, room.width, room.height, room.tileWidth, room.tileHeight, defaultTexture);
        room.hasSize = true;
        mapFile::readRows(
            document, room.width,
            [&](const json& entry, bool isDefault, int column, int row) {
                Tile tile = mapFile::readTile(entry, isDefault, column, row, room.width, defaultTexture);
                for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                    const Image& sheet = sheets.sheet(tile.sprites[layer], kMissingTexturePath);
                    const bool raw = tile.rawFlags[layer];
                    const LayerCell cell = chooseLayerCell(sheet, raw, room.tileWidth, room.tileHeight, cells);
                    tile.images.push_back(LayerImage{static_cast<std::uint32_t>(room.layers.size())});
                    room.layers.push_back(ComposedRoom::Layer{&sheet, cell, raw});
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

void drawComposedRoom(const ComposedRoom& room, Image& canvas, int x, int y) {
    for (const std::vector<Tile>& row : room.rows) {
        for (const Tile& tile : row) {
            for (const LayerImage& image : tile.images) {
                const ComposedRoom::Layer& layer = room.layers[image.id];
                const OwnedImage pixels =
                    layerImage(*layer.sheet, layer.raw, layer.cell, room.tileWidth, room.tileHeight);
                blendOver(canvas, pixels.image, x + tile.column * room.tileWidth, y + tile.row * room.tileHeight);
            }
        }
    }
}

RoomPicture drawRoomPicture(const std::string& path, SheetStore& sheets, std::mt19937& cells) {
    RoomPicture picture;
    const ComposedRoom room = composeRoom(path, sheets, cells);
    picture.hasSize = room.hasSize;
    picture.loaded = room.loaded;
    picture.tileWidth = room.tileWidth;
    picture.tileHeight = room.tileHeight;
    if (!picture.hasSize) return picture;
    picture.image = OwnedImage(GenImageColor(room.width * room.tileWidth, room.height * room.tileHeight, BLACK));
    ImageFormat(&picture.image.image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    drawComposedRoom(room, picture.image.image, 0, 0);
    for (const std::vector<Tile>& row : room.rows) {
        for (const Tile& tile : row) {
            if (tile.exit >= 0) picture.doors.push_back(DoorTile{tile.exit, tile.column, tile.row});
        }
    }
    return picture;
}
