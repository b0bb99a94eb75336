#include "check/roomPicture.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>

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

// Whether copyCell cuts a plain rectangle of the sheet, so that the layer can be blended from the
// sheet itself.
bool isPlain(const Image& sheet) {
    return holdsPixels(sheet) && sheet.mipmaps <= 1 && sheet.format < PIXELFORMAT_COMPRESSED_DXT1_RGB;
}

// Pixels blended per picture, in all its layers: a room of many tiles each drawing a large sheet
// whole would otherwise take hours.
constexpr std::uint64_t kMaxBlendedPixels = 16 * kMaxPicturePixels;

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
            to[3] = blendChannel(alpha, to[3], alpha);
        }
    }
}

RoomPicture drawRoomPicture(const std::string& path, SheetStore& sheets) {
    RoomPicture picture;
    const SourceDocument source = SourceDocument::readRoom(path);
    if (!source.parsed()) return picture;
    const json& document = source.value;
    int width = 0;
    int height = 0;
    std::string defaultTexture;
    // The layers in the order they are built, which fixes the random draws: each its sheet and cell,
    // composed only when it is laid on the picture. A tile is built before the default tiles in
    // front of it but placed after them, so each tile keeps the number of its layers in this list
    // where the game keeps its textures' handles.
    struct Layer {
        const Image* sheet = nullptr;
        bool raw = false;
        LayerCell cell;
    };
    std::vector<Layer> layers;
    std::vector<std::vector<Tile>> rows;
    try {
        mapFile::readHeader(document, width, height, picture.tileWidth, picture.tileHeight, defaultTexture);
        picture.hasSize = true;
        const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(picture.tileWidth) *
                                     static_cast<std::uint64_t>(height) *
                                     static_cast<std::uint64_t>(picture.tileHeight);
        if (pixels > kMaxPicturePixels) {
            picture.refusal = "it is " + std::to_string(width * picture.tileWidth) + " × " +
                              std::to_string(height * picture.tileHeight) + " pixels, past the picture budget of " +
                              std::to_string(kMaxPicturePixels) + " pixels";
            return picture;
        }
        mapFile::readRows(
            document, width,
            [&](const json& entry, bool isDefault, int column, int row) {
                Tile tile = mapFile::readTile(entry, isDefault, column, row, width, defaultTexture);
                for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                    const Image& sheet = sheets.sheet(tile.sprites[layer], kMissingTexturePath);
                    const bool raw = tile.rawFlags[layer];
                    const LayerCell cell = chooseLayerCell(sheet, raw, picture.tileWidth, picture.tileHeight);
                    tile.textures.push_back(Texture{static_cast<unsigned>(layers.size()), 0, 0, 0, 0});
                    layers.push_back(Layer{&sheet, raw, cell});
                }
                return tile;
            },
            rows);
        picture.loaded = true;
    } catch (const std::exception&) {
        // As in the game: the rows completed before the failure are shown.
    }
    if (!picture.hasSize) return picture;
    // Within the budget above, so the sides and their product fit an int.
    picture.image = OwnedImage(GenImageColor(width * picture.tileWidth, height * picture.tileHeight, BLACK));
    ImageFormat(&picture.image.image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    // Row by row, each row's tiles in the order they are placed, each tile's layers bottom first.
    SheetPixels sheetPixels;
    std::uint64_t blended = 0;
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            const int left = tile.column * picture.tileWidth;
            const int top = tile.row * picture.tileHeight;
            for (const Texture& texture : tile.textures) {
                const Layer& layer = layers[texture.id];
                const Image& sheet = *layer.sheet;
                if (!isPlain(sheet)) {
                    const OwnedImage pixels =
                        layerImage(sheet, layer.raw, layer.cell, picture.tileWidth, picture.tileHeight);
                    blended += coveredPixels(picture.image.image, pixels.image.width, pixels.image.height, left, top);
                    if (blended <= kMaxBlendedPixels) blendOver(picture.image.image, pixels.image, left, top);
                    continue;
                }
                // The cell as copyCell cuts it: clipped to the sheet.
                const int x = layer.raw ? 0 : layer.cell.x;
                const int y = layer.raw ? 0 : layer.cell.y;
                const int width = layer.raw ? sheet.width : std::min(picture.tileWidth, sheet.width - x);
                const int height = layer.raw ? sheet.height : std::min(picture.tileHeight, sheet.height - y);
                blended += coveredPixels(picture.image.image, width, height, left, top);
                if (blended <= kMaxBlendedPixels)
                    blendRegion(picture.image.image, sheetPixels.of(sheet), x, y, width, height, left, top);
            }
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
