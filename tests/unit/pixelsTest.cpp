// The pixel operations the tools share: the PNG encoder against raylib's export, which it replaces,
// and the drawing the checker's pictures are made of.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <raylib.h>

#include "core/pixels.h"

namespace {

// Pixels of width x height whose every byte differs from its neighbours, alpha included.
Pixels pattern(int width, int height) {
    Pixels out(width, height);
    for (std::size_t i = 0; i < out.rgba.size(); ++i) out.rgba[i] = static_cast<std::uint8_t>((i * 53 + i / 7) & 0xff);
    return out;
}

std::vector<std::uint8_t> pixelAt(const Pixels& pixels, int x, int y) {
    return std::vector<std::uint8_t>(pixels.at(x, y), pixels.at(x, y) + 4);
}

// The picture drawn as rows of characters: '.' transparent, '#' the colour drawn.
std::vector<std::string> rows(const Pixels& pixels) {
    std::vector<std::string> out;
    for (int y = 0; y < pixels.height; ++y) {
        std::string row;
        for (int x = 0; x < pixels.width; ++x) row += pixels.at(x, y)[3] == 0 ? '.' : '#';
        out.push_back(row);
    }
    return out;
}

constexpr PixelColour kInk{200, 10, 30, 255};

}  // namespace

TEST(PixelsPng, EncodesTheBytesRaylibExported) {
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1, 1}, {5, 3}, {64, 17}}) {
        Pixels pixels = pattern(width, height);
        const std::optional<std::string> ours = encodePng(pixels);
        ASSERT_TRUE(ours) << width << " x " << height;
        const Image image{pixels.rgba.data(), width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
        int size = 0;
        unsigned char* theirs = ExportImageToMemory(image, ".png", &size);
        EXPECT_EQ(*ours, std::string(reinterpret_cast<const char*>(theirs), static_cast<std::size_t>(size)))
            << width << " x " << height;
        MemFree(theirs);
    }
    EXPECT_FALSE(encodePng(Pixels{}));
}

TEST(PixelsDrawing, OutlinesFillsAndLinesStayInsideThePicture) {
    struct Case {
        const char* what;
        void (*draw)(Pixels&);
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"an outline two pixels thick",
         [](Pixels& p) { outlineRectangle(p, 0, 0, 6, 5, 2, kInk); },
         {"######", "######", "##..##", "######", "######"}},
        {"an outline cut by the edges",
         [](Pixels& p) { outlineRectangle(p, -1, 2, 4, 9, 1, kInk); },
         {"......", "......", "###...", "..#...", "..#..."}},
        {"a fill past the corner",
         [](Pixels& p) { fillRectangle(p, 4, 3, 10, 10, kInk); },
         {"......", "......", "......", "....##", "....##"}},
        {"a steep line",
         [](Pixels& p) { drawLine(p, 1, 0, 3, 4, kInk); },
         {".#....", "..#...", "..#...", "...#..", "...#.."}},
        {"a line leaving the picture",
         [](Pixels& p) { drawLine(p, 3, 2, 9, 2, kInk); },
         {"......", "......", "...###", "......", "......"}},
    };
    for (const Case& c : cases) {
        Pixels pixels(6, 5);
        c.draw(pixels);
        EXPECT_EQ(rows(pixels), c.expected) << c.what;
    }
    const Pixels red = filled(2, 3, kInk);
    EXPECT_EQ(pixelAt(red, 1, 2), (std::vector<std::uint8_t>{200, 10, 30, 255}));
}

TEST(PixelsScaled, AveragesTheAreaEachPixelCoversWeighingColourByAlpha) {
    Pixels square(2, 2);
    const std::uint8_t corners[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {9, 9, 9, 0}};
    for (int i = 0; i < 4; ++i) std::memcpy(square.at(i % 2, i / 2), corners[i], 4);
    // The transparent corner lends no colour, only its lack of cover.
    EXPECT_EQ(pixelAt(scaled(square, 1, 1), 0, 0), (std::vector<std::uint8_t>{85, 85, 85, 191}));
    // Three pixels into two: the middle one is shared half and half.
    Pixels line(3, 1);
    const std::uint8_t greys[3] = {0, 90, 240};
    for (int x = 0; x < 3; ++x) std::memcpy(line.at(x, 0), std::vector<std::uint8_t>(3, greys[x]).data(), 3);
    for (int x = 0; x < 3; ++x) line.at(x, 0)[3] = 255;
    const Pixels two = scaled(line, 2, 1);
    EXPECT_EQ(pixelAt(two, 0, 0), (std::vector<std::uint8_t>{30, 30, 30, 255}));
    EXPECT_EQ(pixelAt(two, 1, 0), (std::vector<std::uint8_t>{190, 190, 190, 255}));
    // Enlarged by a whole factor, every pixel becomes a block of its own colour.
    const Pixels big = scaled(square, 4, 4);
    EXPECT_EQ(pixelAt(big, 1, 1), pixelAt(square, 0, 0));
    EXPECT_EQ(pixelAt(big, 2, 0), pixelAt(square, 1, 0));
    EXPECT_EQ(pixelAt(big, 0, 3), pixelAt(square, 0, 1));
    EXPECT_TRUE(scaled(square, 0, 3).empty());
}
