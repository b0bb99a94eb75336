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

int powerOfTwoAtMost(int value) {
    int power = 1;
    while (power * 2 <= value) power *= 2;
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
    int width = 0;
    int height = 0;
};

struct Shelf {
    int y = 0;  // in the strip of all shelves
    int height = 0;
    std::size_t first = 0;  // its pictures, placed[first, end)
    std::size_t end = 0;
};

// Shelf packing, tallest first, into one strip kPageWidth wide: each shelf is as high as its first
// picture. A picture wider than a page, or taller than the highest page, gets a page of its own.
std::vector<Shelf> shelve(std::vector<Placement>& pictures, std::vector<Placement>& alone) {
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const Placement& a, const Placement& b) { return a.image->height > b.image->height; });
    std::vector<Placement> shelved;
    std::vector<Shelf> shelves;
    int x = 0;
    for (Placement picture : pictures) {
        const int width = picture.image->width + 2 * kBorder;
        const int height = picture.image->height + 2 * kBorder;
        if (width > kPageWidth || height > kMaxPageHeight) {
            alone.push_back(picture);
            continue;
        }
        if (shelves.empty() || x + width > kPageWidth) {
            const int y = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
            shelves.push_back(Shelf{y, height, shelved.size(), shelved.size()});
            x = 0;
        }
        picture.x = x;
        shelved.push_back(picture);
        ++shelves.back().end;
        x += width;
    }
    pictures = std::move(shelved);
    return shelves;
}

// Cuts the strip of shelves into pages of power-of-two sides, each no larger than what it holds
// needs: a page takes the shelves that fit the largest power of two within what is left of the
// strip (or within the next shelf's height rounded up, where that is more), and its sides are then
// rounded up from what its shelves use. Every page but the last is thus nearly full, and the last is
// less than twice what it holds.
std::vector<Placement> pack(std::vector<Placement> pictures, std::vector<PageSize>& pageSizes) {
    std::vector<Placement> alone;
    const std::vector<Shelf> shelves = shelve(pictures, alone);
    std::vector<Placement> placed;
    const int stripHeight = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
    for (std::size_t shelf = 0; shelf < shelves.size();) {
        const int pageTop = shelves[shelf].y;
        const int room = std::min(kMaxPageHeight, std::max(powerOfTwoAtMost(stripHeight - pageTop),
                                                           powerOfTwoAtLeast(shelves[shelf].height)));
        const auto page = static_cast<std::uint32_t>(pageSizes.size());
        PageSize size;
        for (; shelf < shelves.size() && shelves[shelf].y + shelves[shelf].height - pageTop <= room; ++shelf) {
            for (std::size_t index = shelves[shelf].first; index < shelves[shelf].end; ++index) {
                Placement picture = pictures[index];
                picture.page = page;
                picture.y = shelves[shelf].y - pageTop;
                size.width = std::max(size.width, picture.x + picture.image->width + 2 * kBorder);
                placed.push_back(picture);
            }
            size.height = shelves[shelf].y + shelves[shelf].height - pageTop;
        }
        // A power-of-two size keeps every texel coordinate exact as a fraction of a shared page.
        pageSizes.push_back(PageSize{powerOfTwoAtLeast(size.width), powerOfTwoAtLeast(size.height)});
    }
    for (Placement picture : alone) {
        picture.page = static_cast<std::uint32_t>(pageSizes.size());
        picture.x = 0;
        picture.y = 0;
        pageSizes.push_back(PageSize{picture.image->width + 2 * kBorder, picture.image->height + 2 * kBorder});
        placed.push_back(picture);
    }
    return placed;
}

// Copies the picture's rectangle of its sheet into the framed place at (x, y) of the page,
// with the border taken from the opposite edges as a repeating texture would sample them.
void copyFramed(Image& page, const Pixels& sheet, const LayerImage& image, int x, int y) {
    const int width = image.width;
    const int height = image.height;
    auto* target = static_cast<unsigned char*>(page.data);
    const unsigned char* source = sheet.rgba.data();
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
    for (const PageSize& size : sizes) {
        std::vector<unsigned char>& pixels = storage[images.size()];
        pixels.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4, 0);
        images.push_back(Image{pixels.data(), size.width, size.height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8});
    }
    placeById.assign(pictures.size() + 1, Place{});
    for (const Placement& placement : placed) {
        copyFramed(images[placement.page], *pictures.sheets()[placement.image->sheet].source, *placement.image,
                   placement.x, placement.y);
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
