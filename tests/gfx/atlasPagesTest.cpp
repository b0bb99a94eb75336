#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <raylib.h>

#include "core/pixels.h"
#include "render/atlasPages.h"
#include "support/layerTextures.h"
#include "tilemap/layerPictures.h"

namespace {

// A sheet whose every texel has a colour of its own place, so that a misplaced copy shows.
std::shared_ptr<const Pixels> placeColoured(int width, int height) {
    auto image = std::make_shared<Pixels>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* texel = image->at(x, y);
            texel[0] = static_cast<unsigned char>(x);
            texel[1] = static_cast<unsigned char>(y);
            texel[2] = static_cast<unsigned char>((x >> 8) | ((y >> 8) << 4));
            texel[3] = 255;
        }
    }
    return image;
}

}  // namespace

// Pictures too many for one page, and one wider than a page, each land on a page whole: its place
// there holds its own texels, framed by the opposite edges as a texture of its own repeats.
TEST(AtlasPages, EveryPictureLandsWholeOnAPageFramedByItsOppositeEdges) {
    const std::shared_ptr<const Pixels> tall = placeColoured(1500, 3000);
    const std::shared_ptr<const Pixels> wide = placeColoured(3000, 20);
    LayerPictures pictures;
    std::vector<std::uint32_t> ids;
    ids.push_back(pictures.add("tall", "tall.png", tall, 0, 0, 1100, 3000));
    ids.push_back(pictures.add("tall-again", "tall.png", tall, 400, 0, 1100, 3000));
    ids.push_back(pictures.add("cell", "tall.png", tall, 1490, 2990, 16, 16));  // clipped to 10 x 10
    ids.push_back(pictures.add("wide", "wide.png", wide, 0, 0, 3000, 20));
    EXPECT_EQ(pictures.image(ids[2]).width, 10);
    EXPECT_EQ(pictures.image(ids[2]).height, 10);

    AtlasPages pages;
    pages.pack(pictures);
    ASSERT_GE(pages.pageCount(), 3u);  // two tall pictures cannot share a page, the wide one has its own
    std::vector<Image> pageTexels;
    for (std::uint32_t page = 0; page < pages.pageCount(); ++page)
        pageTexels.push_back(LoadImageFromTexture(pages.page(page)));
    for (const std::uint32_t id : ids) {
        const AtlasPages::Place* place = pages.find(id);
        ASSERT_NE(place, nullptr) << id;
        Image expected = pictureImage(pictures, id);
        const Image& page = pageTexels[place->page];
        const auto* got = static_cast<const unsigned char*>(page.data);
        const auto* want = static_cast<const unsigned char*>(expected.data);
        const int left = static_cast<int>(place->source.x);
        const int top = static_cast<int>(place->source.y);
        int wrong = 0;
        for (int y = -1; y <= expected.height; ++y) {
            for (int x = -1; x <= expected.width; ++x) {
                const int fromX = (x + expected.width) % expected.width;
                const int fromY = (y + expected.height) % expected.height;
                wrong += std::memcmp(got + (static_cast<std::size_t>(top + y) * page.width + left + x) * 4,
                                     want + (static_cast<std::size_t>(fromY) * expected.width + fromX) * 4, 4) != 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "picture " << id;
        EXPECT_EQ(place->source.width, static_cast<float>(expected.width));
        EXPECT_EQ(place->source.height, static_cast<float>(expected.height));
        UnloadImage(expected);
    }
    for (Image& image : pageTexels) UnloadImage(image);
    pages.release();
    EXPECT_EQ(pages.pageCount(), 0u);
    EXPECT_EQ(pages.gpuBytes(), 0u);
}

// A picture that shows nothing (a missing image that cannot be read) gets no place.
TEST(AtlasPages, APictureWithoutPixelsHasNoPlace) {
    LayerPictures pictures;
    const std::uint32_t none = pictures.add(LayerPictures::kMissingKey, LayerPictures::kMissingKey,
                                            std::make_shared<const Pixels>(), 0, 0, 16, 16);
    AtlasPages pages;
    pages.pack(pictures);
    EXPECT_EQ(pages.find(none), nullptr);
    EXPECT_EQ(pages.pageCount(), 0u);
}

// Pages are sized to what they hold, with power-of-two sides (texel coordinates stay exact as
// fractions of a page): pictures that fill a little more than a power of two, or a small part of a
// page's width, take pages little larger than themselves, however the total falls.
TEST(AtlasPages, PagesAreLittleLargerThanThePicturesTheyHold) {
    struct Case {
        const char* what;
        int width;  // of each picture, without its border
        int height;
        int count;
        double mostBytesPerPictureByte;  // page bytes against framed picture bytes
    };
    const Case cases[] = {
        {"a strip just past 2048 rows", 1022, 98, 42, 1.1},  // 21 shelves of two, 2,100 rows
        {"a strip just past 1024 rows", 510, 62, 68, 1.1},   // 17 shelves of four, 1,088 rows
        {"three small cells", 14, 14, 3, 1.5},               // 48 x 16 texels framed
        {"one shelf of half a page", 62, 30, 16, 1.1},       // 1,024 x 32 texels framed
    };
    for (const Case& c : cases) {
        const std::shared_ptr<const Pixels> sheet = placeColoured(c.width, c.height);
        LayerPictures pictures;
        for (int picture = 0; picture < c.count; ++picture) {
            // Each its own sheet name, so that every picture is a distinct entry.
            pictures.add(std::to_string(picture), "sheet" + std::to_string(picture) + ".png", sheet, 0, 0, c.width,
                         c.height);
        }
        AtlasPages pages;
        pages.pack(pictures);
        std::size_t held = 0;
        for (const LayerPictures::Entry& entry : pictures.entries()) {
            ASSERT_NE(pages.find(entry.image.id), nullptr) << c.what;
            held += static_cast<std::size_t>(c.width + 2) * static_cast<std::size_t>(c.height + 2) * 4;
        }
        for (std::uint32_t page = 0; page < pages.pageCount(); ++page) {
            const Texture& texture = pages.page(page);
            EXPECT_EQ(texture.width & (texture.width - 1), 0) << c.what << ": width " << texture.width;
            EXPECT_EQ(texture.height & (texture.height - 1), 0) << c.what << ": height " << texture.height;
        }
        EXPECT_LE(static_cast<double>(pages.gpuBytes()), c.mostBytesPerPictureByte * static_cast<double>(held))
            << c.what << ": " << pages.pageCount() << " pages of " << pages.gpuBytes() << " bytes";
        pages.release();
    }
}
