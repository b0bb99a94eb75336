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

RoomPicture drawRoomPicture(const std::string& path, SheetStore& sheets, std::mt19937& cells) {
    RoomPicture picture;
    const SourceDocument source = SourceDocument::read(path);
    if (!source.parsed()) return picture;
    const json& document = source.value;
    int width = 0;
    int height = 0;
    std::string defaultTexture;
    // The composed layers in the order they are built, which fixes the random draws. A tile is built
    // before the default tiles in front of it but placed after them, so each tile keeps the number
    // of its layers in this list where the game keeps its textures' handles.
    std::vector<OwnedImage> layers;
    std::vector<std::vector<Tile>> rows;
    try {
        mapFile::readHeader(document, width, height, picture.tileWidth, picture.tileHeight, defaultTexture);
        picture.hasSize = true;
        mapFile::readRows(
            document, width,
            [&](const json& entry, bool isDefault, int column, int row) {
                Tile tile = mapFile::readTile(entry, isDefault, column, row, width, defaultTexture);
                for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                    const Image& sheet = sheets.sheet(tile.sprites[layer], kMissingTexturePath);
                    const bool raw = tile.rawFlags[layer];
                    const LayerCell cell = chooseLayerCell(sheet, raw, picture.tileWidth, picture.tileHeight, cells);
                    tile.textures.push_back(Texture{static_cast<unsigned>(layers.size()), 0, 0, 0, 0});
                    layers.push_back(layerImage(sheet, raw, cell, picture.tileWidth, picture.tileHeight));
                }
                return tile;
            },
            rows);
        picture.loaded = true;
    } catch (const std::exception&) {
        // As in the game: the rows completed before the failure are shown.
    }
    if (!picture.hasSize) return picture;
    picture.image = OwnedImage(GenImageColor(width * picture.tileWidth, height * picture.tileHeight, BLACK));
    ImageFormat(&picture.image.image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    // Row by row, each row's tiles in the order they are placed, each tile's layers bottom first.
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            for (const Texture& layer : tile.textures) {
                blendOver(picture.image.image, layers[layer.id].image, tile.column * picture.tileWidth,
                          tile.row * picture.tileHeight);
            }
            if (tile.exit >= 0) picture.doors.push_back(DoorTile{tile.exit, tile.column, tile.row});
        }
    }
    return picture;
}
