#include "render/textureAtlas.h"

#include <algorithm>
#include <cstring>

#include "render/textureCache.h"

namespace {

constexpr int kAtlasWidth = 2048;
constexpr int kMaxAtlasHeight = 8192;
constexpr int kBorder = 1;

// Formats whose texels the atlas can hold unchanged as 8-bit RGBA.
bool copiable(const Texture& texture) {
    const bool eightBit =
        texture.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 || texture.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8 ||
        texture.format == PIXELFORMAT_UNCOMPRESSED_GRAYSCALE || texture.format == PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA;
    return texture.id != 0 && texture.width >= 1 && texture.height >= 1 && texture.mipmaps <= 1 && eightBit &&
           texture.width + 2 * kBorder <= kAtlasWidth;
}

int powerOfTwoAtLeast(int value) {
    int power = 1;
    while (power < value) power *= 2;
    return power;
}

struct Placement {
    const Texture* texture;
    int x;  // of the framed cell's top-left corner, border included
    int y;
};

// Shelf packing, tallest first: each shelf is as high as its first cell.
std::vector<Placement> pack(std::vector<const Texture*> textures, int& usedHeight) {
    std::stable_sort(textures.begin(), textures.end(),
                     [](const Texture* a, const Texture* b) { return a->height > b->height; });
    std::vector<Placement> placements;
    int shelfY = 0;
    int shelfHeight = 0;
    int x = 0;
    for (const Texture* texture : textures) {
        const int width = texture->width + 2 * kBorder;
        const int height = texture->height + 2 * kBorder;
        if (x + width > kAtlasWidth) {
            shelfY += shelfHeight;
            shelfHeight = 0;
            x = 0;
        }
        if (shelfY + height > kMaxAtlasHeight) continue;  // drawn from its own texture instead
        shelfHeight = std::max(shelfHeight, height);
        placements.push_back({texture, x, shelfY});
        x += width;
    }
    usedHeight = shelfY + shelfHeight;
    return placements;
}

// Copies the texture's texels into the framed cell at (x, y) of the RGBA page, with the border
// taken from the opposite edges as a repeating texture would sample them.
void copyFramed(Image& page, const Image& texels, int x, int y) {
    const int width = texels.width;
    const int height = texels.height;
    auto* target = static_cast<unsigned char*>(page.data);
    const auto* source = static_cast<const unsigned char*>(texels.data);
    for (int row = -kBorder; row < height + kBorder; ++row) {
        const int sourceRow = (row + height) % height;
        for (int column = -kBorder; column < width + kBorder; ++column) {
            const int sourceColumn = (column + width) % width;
            std::memcpy(target + ((y + kBorder + row) * page.width + (x + kBorder + column)) * 4,
                        source + (sourceRow * width + sourceColumn) * 4, 4);
        }
    }
}

}  // namespace

void TextureAtlas::rebuild(const TextureCache& cache) {
    release();
    std::vector<const Texture*> textures;
    for (const auto& entry : cache.entries()) {
        if (copiable(*entry.second)) textures.push_back(entry.second.get());
    }
    int usedHeight = 0;
    const std::vector<Placement> placements = pack(textures, usedHeight);
    if (placements.empty()) return;

    // A power-of-two size keeps every texel coordinate exact as a fraction of the atlas.
    Image page = GenImageColor(kAtlasWidth, powerOfTwoAtLeast(usedHeight), BLANK);
    for (const Placement& placement : placements) {
        Image texels = LoadImageFromTexture(*placement.texture);
        if (texels.data == nullptr) continue;
        ImageFormat(&texels, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        copyFramed(page, texels, placement.x, placement.y);
        UnloadImage(texels);
        const unsigned int id = placement.texture->id;
        if (id >= cellsById.size()) cellsById.resize(id + 1);
        cellsById[id].source =
            Rectangle{static_cast<float>(placement.x + kBorder), static_cast<float>(placement.y + kBorder),
                      static_cast<float>(placement.texture->width), static_cast<float>(placement.texture->height)};
        cellsById[id].present = true;
    }
    atlas = LoadTextureFromImage(page);
    UnloadImage(page);
    if (atlas.id == 0) cellsById.clear();
}

void TextureAtlas::release() {
    if (atlas.id != 0) UnloadTexture(atlas);
    atlas = Texture{};
    cellsById.clear();
}

std::size_t TextureAtlas::gpuBytes() const {
    return atlas.id == 0 ? 0 : static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height) * 4;
}
