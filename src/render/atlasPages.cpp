#include "render/atlasPages.h"

#include <algorithm>
#include <cstring>

#include "tilemap/layerPictures.h"

namespace {

constexpr int kPageWidth = 2048;
// Within what every GL implementation the games run on can hold (WebGL's included).
constexpr int kMaxPageHeight = 4096;
constexpr int kBorder = 1;

int powerOfTwoAtLeast(int value) {
    int power = 1;
    while (power < value) power *= 2;
    return power;
}

struct Placement {
    std::uint32_t id;
    const LayerImage* image;
    std::uint32_t page;
    int x;  // of the framed picture's top-left corner, border included
    int y;
};

struct PageSize {
    int width = kPageWidth;
    int height = 0;
};

// Shelf packing, tallest first: each shelf is as high as its first picture, and a page is full when
// the next shelf would pass kMaxPageHeight. A picture wider than a page gets a page of its own.
std::vector<Placement> pack(std::vector<Placement> pictures, std::vector<PageSize>& pageSizes) {
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const Placement& a, const Placement& b) { return a.image->height > b.image->height; });
    std::vector<Placement> placed;
    int shelfY = 0;
    int shelfHeight = 0;
    int x = 0;
    std::uint32_t shelfPage = 0;
    bool open = false;  // a shared page is being filled
    for (Placement picture : pictures) {
        const int width = picture.image->width + 2 * kBorder;
        const int height = picture.image->height + 2 * kBorder;
        if (width > kPageWidth || height > kMaxPageHeight) {
            picture.page = static_cast<std::uint32_t>(pageSizes.size());
            picture.x = 0;
            picture.y = 0;
            pageSizes.push_back(PageSize{width, height});
            placed.push_back(picture);
            continue;
        }
        if (open && x + width > kPageWidth) {
            shelfY += shelfHeight;
            shelfHeight = 0;
            x = 0;
        }
        if (!open || shelfY + height > kMaxPageHeight) {
            shelfPage = static_cast<std::uint32_t>(pageSizes.size());
            pageSizes.push_back(PageSize{});
            shelfY = 0;
            shelfHeight = 0;
            x = 0;
            open = true;
        }
        shelfHeight = std::max(shelfHeight, height);
        picture.page = shelfPage;
        picture.x = x;
        picture.y = shelfY;
        pageSizes[shelfPage].height = std::max(pageSizes[shelfPage].height, shelfY + shelfHeight);
        placed.push_back(picture);
        x += width;
    }
    return placed;
}

// Copies the picture's rectangle of its R8G8B8A8 sheet into the framed place at (x, y) of the page,
// with the border taken from the opposite edges as a repeating texture would sample them.
void copyFramed(Image& page, const Image& sheet, const LayerImage& image, int x, int y) {
    const int width = image.width;
    const int height = image.height;
    auto* target = static_cast<unsigned char*>(page.data);
    const auto* source = static_cast<const unsigned char*>(sheet.data);
    for (int row = -kBorder; row < height + kBorder; ++row) {
        const int sourceRow = image.y + (row + height) % height;
        unsigned char* to = target + (static_cast<std::size_t>(y + kBorder + row) * page.width + x) * 4;
        const unsigned char* from = source + static_cast<std::size_t>(sourceRow) * sheet.width * 4;
        // The left border, the row itself, the right border.
        std::memcpy(to, from + (image.x + width - 1) * 4, 4);
        std::memcpy(to + 4, from + image.x * 4, static_cast<std::size_t>(width) * 4);
        std::memcpy(to + (width + 1) * 4, from + image.x * 4, 4);
    }
}

}  // namespace

void AtlasPages::pack(const LayerPictures& pictures) {
    release();
    std::vector<Placement> wanted;
    for (const LayerPictures::Entry& entry : pictures.entries()) {
        if (entry.image.width >= 1 && entry.image.height >= 1)
            wanted.push_back({entry.image.id, &entry.image, 0, 0, 0});
    }
    std::vector<PageSize> sizes;
    const std::vector<Placement> placed = ::pack(std::move(wanted), sizes);
    // Each page's pixels, transparent where no picture lies, uploaded straight from this storage.
    std::vector<std::vector<unsigned char>> storage(sizes.size());
    std::vector<Image> images;
    images.reserve(sizes.size());
    // A power-of-two size keeps every texel coordinate exact as a fraction of a shared page.
    for (const PageSize& size : sizes) {
        const bool shared = size.width == kPageWidth;
        const int height = shared ? powerOfTwoAtLeast(size.height) : size.height;
        std::vector<unsigned char>& pixels = storage[images.size()];
        pixels.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(height) * 4, 0);
        images.push_back(Image{pixels.data(), size.width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8});
    }
    placeById.assign(pictures.size() + 1, Place{});
    for (const Placement& placement : placed) {
        const Image& sheet = pictures.sheets()[placement.image->sheet].pixels;
        copyFramed(images[placement.page], sheet, *placement.image, placement.x, placement.y);
        placeById[placement.id] =
            Place{placement.page,
                  Rectangle{static_cast<float>(placement.x + kBorder), static_cast<float>(placement.y + kBorder),
                            static_cast<float>(placement.image->width), static_cast<float>(placement.image->height)},
                  true};
    }
    for (const Image& image : images) pages.push_back(LoadTextureFromImage(image));
    // A page that failed to upload holds nothing: its pictures are not drawn.
    for (Place& place : placeById) {
        if (place.present && pages[place.page].id == 0) place.present = false;
    }
}

void AtlasPages::release() {
    for (const Texture& page : pages) {
        if (page.id != 0) UnloadTexture(page);
    }
    pages.clear();
    placeById.clear();
}

std::size_t AtlasPages::gpuBytes() const {
    std::size_t bytes = 0;
    for (const Texture& page : pages) {
        if (page.id != 0) bytes += static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height) * 4;
    }
    return bytes;
}
