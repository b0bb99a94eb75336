#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/random.h"
#include "render/mapManager.h"
#include "support/testSupport.h"
#include "render/drawView.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 720;

using Drawing = std::function<void(const FrameView& view)>;

// Renders through a camera into `target`, cleared to black, and reads the pixels back, top row first.
Image renderInto(const RenderTexture2D& target, const Camera2D& camera, const Drawing& drawing) {
    const FrameView view = frameViewOf(camera, target.texture.width, target.texture.height, target.id);
    BeginTextureMode(target);
    ClearBackground(BLACK);
    BeginMode2D(camera);
    drawing(view);
    EndMode2D();
    EndTextureMode();
    Image pixels = LoadImageFromTexture(target.texture);
    ImageFlipVertical(&pixels);  // a render texture's rows run bottom-up
    return pixels;
}

// The same into a target of the window's size of its own.
Image render(const Camera2D& camera, const Drawing& drawing) {
    const RenderTexture2D target = LoadRenderTexture(kWidth, kHeight);
    Image pixels = renderInto(target, camera, drawing);
    UnloadRenderTexture(target);
    return pixels;
}

struct Difference {
    int pixels = 0;       // pixels whose colour differs at all
    int largest = 0;      // largest difference of one colour channel
    int alphaPixels = 0;  // pixels whose alpha byte differs
    int blocks = 0;       // 2 x 2 squares of pixels that all differ
};

Difference compare(const Image& a, const Image& b) {
    Difference difference;
    const auto* left = static_cast<const unsigned char*>(a.data);
    const auto* right = static_cast<const unsigned char*>(b.data);
    for (int pixel = 0; pixel < a.width * a.height; ++pixel) {
        int largest = 0;
        for (int channel = 0; channel < 3; ++channel) {
            largest = std::max(largest, std::abs(left[pixel * 4 + channel] - right[pixel * 4 + channel]));
        }
        if (largest > 0) ++difference.pixels;
        difference.largest = std::max(difference.largest, largest);
        if (left[pixel * 4 + 3] != right[pixel * 4 + 3]) ++difference.alphaPixels;
    }
    const auto differs = [&](int x, int y) {
        const int pixel = y * a.width + x;
        return std::memcmp(left + pixel * 4, right + pixel * 4, 3) != 0;
    };
    for (int y = 0; y + 1 < a.height; ++y) {
        for (int x = 0; x + 1 < a.width; ++x) {
            if (differs(x, y) && differs(x + 1, y) && differs(x, y + 1) && differs(x + 1, y + 1)) ++difference.blocks;
        }
    }
    return difference;
}

// Every room drawn the plain way: its opacity step, then one draw call per layer, view or not.
void drawOneByOne(MapManager& manager, float frameTime) {
    for (Map& room : manager.maps) {
        room.stepAlpha(manager.animationSpeed, frameTime);
        if (room.showsTiles()) room.drawTilesOneByOne();
    }
}

class DrawIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        reseedRandomEngines(31);
        manager.generateDungeon(kMainConfigPath);
        ASSERT_FALSE(manager.maps.empty());
        start = &manager.maps[manager.startIndex];
        // Rooms caught at different points of their fades, so that several tints meet in view.
        const float fades[] = {0.0f, 127.5f, 200.0f, 40.0f, 255.0f};
        for (std::size_t slot = 0; slot < manager.maps.size(); ++slot) {
            if (&manager.maps[slot] != start) manager.maps[slot].alpha = fades[slot % 5];
        }
    }
    void TearDown() override { manager.unloadDungeon(); }

    Camera2D cameraAt(Vector2 target, float zoom) const {
        return Camera2D{Vector2{kWidth / 2.0f, kHeight / 2.0f}, target, 0.0f, zoom};
    }
    // Pixels of the plain way and of drawMaps for one camera, with no time passing.
    Difference bothWays(const Camera2D& camera) {
        Image plain = render(camera, [&](const FrameView&) { drawOneByOne(manager, 0.0f); });
        Image fast = render(camera, [&](const FrameView& view) { manager.drawMaps(0.0f, view); });
        const Difference difference = compare(plain, fast);
        UnloadImage(plain);
        UnloadImage(fast);
        return difference;
    }

    CaptureStdout quiet;
    MapManager manager;
    Map* start = nullptr;
};

}  // namespace

// At zoom 1 both ways must agree exactly, alpha included, and in the overview in colour (its
// picture is laid over the frame premultiplied, which fills the frame's alpha byte, never shown,
// differently). With the target on half units every pixel centre lies on a texel border, so there
// the layers are drawn one by one.
TEST_F(DrawIdentity, AtZoomOneEveryPixelMatchesTheLayerByLayerDrawing) {
    struct Case {
        const char* name;
        bool overview;
        Vector2 offsetFromStart;  // camera target relative to the start room's corner
    };
    const Case cases[] = {
        {"full opacity on the start room", false, {320.0f, 240.0f}},
        {"mid-fade where four rooms meet", false, {0.0f, 0.0f}},
        {"mid-fade, target between pixels", false, {0.3f, 0.7f}},
        {"overview where four rooms meet", true, {0.0f, 0.0f}},
        {"overview, target between pixels", true, {37.5f, -11.0f}},
        {"mid-fade, target on half pixels", false, {37.5f, -11.0f}},
        {"overview, target off pixels", true, {0.3f, 0.7f}},
    };
    for (const Case& c : cases) {
        manager.drawAllMaps(c.overview);
        const Vector2 target{start->position.x + c.offsetFromStart.x, start->position.y + c.offsetFromStart.y};
        const Difference difference = bothWays(cameraAt(target, 1.0f));
        EXPECT_EQ(difference.pixels, 0) << c.name;
        if (!c.overview) {
            EXPECT_EQ(difference.alphaPixels, 0) << c.name;
        }
    }
}

// At other zooms a pixel centre can fall next to a texel border, and the rasteriser picks the texel
// from texture coordinates of limited precision: coordinates into the atlas and into the layer's
// own texture may then round to the two texels beside that border. Where many columns or rows do
// (zoom 0.5 on whole units, say) the layers are drawn one by one; elsewhere a few remain (measured:
// about 0.3 % of the pixels in the overview of a whole dungeon). Such a sample position is shared by
// a whole pixel column or row, so these differences form lines one pixel wide; a wrong cell, layer,
// tint or room would differ over whole areas instead. The atlas frames each cell with what its own
// texture repeats beyond its edges, so a border sample never reads a neighbouring cell.
TEST_F(DrawIdentity, AtOtherZoomsOnlyRarePixelsOnTexelBordersDiffer) {
    const int columns = gridWidth(manager.matrix);
    const int rows = gridHeight(manager.matrix);
    const float worldWidth = static_cast<float>(columns * start->getWidth());
    const float worldHeight = static_cast<float>(rows * start->getHeight());
    const float fitZoom = std::min(kWidth / worldWidth, kHeight / worldHeight);
    struct Case {
        const char* name;
        bool overview;
        Vector2 target;
        float zoom;
    };
    const Case cases[] = {
        {"overview of the whole dungeon", true, {worldWidth / 2.0f, worldHeight / 2.0f}, fitZoom},
        {"overview zoomed in", true, {start->position.x + 10.25f, start->position.y}, 2.5f},
        {"mid-fade zoomed out", false, {start->position.x, start->position.y}, 0.45f},
        {"mid-fade zoomed in", false, {start->position.x + 3.6f, start->position.y + 1.2f}, 1.75f},
        {"overview at half size, every pixel on a texel border", true, start->position, 0.5f},
        {"double size, every other pixel on a texel border",
         false,
         {start->position.x + 0.25f, start->position.y},
         2.0f},
    };
    for (const Case& c : cases) {
        manager.drawAllMaps(c.overview);
        const Difference difference = bothWays(cameraAt(c.target, c.zoom));
        EXPECT_EQ(difference.blocks, 0) << c.name << ": differing pixels form an area";
        EXPECT_LE(difference.pixels, kWidth * kHeight / 50) << c.name << ": more than 2 % of the pixels differ";
        RecordProperty(c.name, difference.pixels);
    }
}

TEST_F(DrawIdentity, RoomsOutOfViewDrawNothingButStillFade) {
    std::vector<float> before;
    for (const Map& room : manager.maps) before.push_back(room.alpha);
    const float step = 0.25f * manager.animationSpeed * Map::kFadeRate;
    Image pixels = render(cameraAt(Vector2{-100000.0f, -100000.0f}, 1.0f), [&](const FrameView& view) { manager.drawMaps(0.25f, view); });
    for (std::size_t slot = 0; slot < manager.maps.size(); ++slot) {
        const Map& room = manager.maps[slot];
        const float expected =
            room.active ? std::min(255.0f, before[slot] + step) : std::max(0.0f, before[slot] - step);
        EXPECT_FLOAT_EQ(room.alpha, expected) << "slot " << slot;
    }
    const auto* bytes = static_cast<const unsigned char*>(pixels.data);
    int lit = 0;
    for (int pixel = 0; pixel < kWidth * kHeight; ++pixel)
        lit += bytes[pixel * 4] + bytes[pixel * 4 + 1] + bytes[pixel * 4 + 2] > 0;
    EXPECT_EQ(lit, 0);
    UnloadImage(pixels);
}

// A layer used whole, and a tile placed beyond the declared width, reach outside the declared size:
// a room showing only that part must still be drawn.
TEST(DrawCulling, WhatReachesBeyondTheDeclaredSizeKeepsTheRoomInView) {
    TempDir dir;
    const std::string sheet = dir.sheet("rug.png", 48, 32);
    struct Case {
        const char* name;
        std::string rows;
        Vector2 position;  // the declared 16 x 16 lies left of the view, the overhang inside it
    };
    const Case cases[] = {
        {"layer used whole",
         R"([[{"tile": 0, "sprites": [")" + sheet + R"("], "properties": {"loadRawImage": 0}}]])",
         {-20.0f, 0.0f}},
        {"tile beyond the width", R"([[{"tile": 3, "sprites": [")" + sheet + R"("]}]])", {-56.0f, 0.0f}},
    };
    CaptureStdout quiet;
    for (const Case& c : cases) {
        MapManager manager;
        Map* map = manager.loadMap(
            dir.write("room.json", R"({"size": [1, 1], "sizeTile": [16, 16], "defaultTexture": "x", "rows": )" +
                                       c.rows + "}"),
            -1);
        ASSERT_NE(map, nullptr);
        map->position = c.position;
        map->active = false;
        map->alpha = 255.0f;
        map->animated = false;
        manager.markRoomsChanged();
        Image plain = render(kIdentityCamera, [&](const FrameView&) { map->drawTilesOneByOne(); });
        Image culled = render(kIdentityCamera, [&](const FrameView& view) { manager.drawMaps(0.0f, view); });
        EXPECT_EQ(compare(plain, culled).pixels, 0) << c.name;
        EXPECT_NE(GetImageColor(culled, 0, 0).b, 0) << c.name << ": the overhang is not drawn";
        UnloadImage(plain);
        UnloadImage(culled);
    }
}

TEST(DrawView, IsTheWorldRectangleTheCameraShows) {
    struct Case {
        Camera2D camera;
        Rectangle expected;
    };
    const Case cases[] = {
        {{{0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 1.0f}, {0.0f, 0.0f, 1080.0f, 720.0f}},
        {{{540.0f, 360.0f}, {1000.0f, 500.0f}, 0.0f, 1.0f}, {460.0f, 140.0f, 1080.0f, 720.0f}},
        {{{540.0f, 360.0f}, {1000.0f, 500.0f}, 0.0f, 2.0f}, {730.0f, 320.0f, 540.0f, 360.0f}},
        {{{540.0f, 360.0f}, {0.0f, 0.0f}, 0.0f, 0.1f}, {-5400.0f, -3600.0f, 10800.0f, 7200.0f}},
    };
    // A zoom of 0 has no inverse: the view then holds everything rather than nothing.
    const Rectangle everything = frameViewOf(Camera2D{{540.0f, 360.0f}, {0.0f, 0.0f}, 0.0f, 0.0f}, kWidth, kHeight).world;
    EXPECT_TRUE(overlaps(everything, Rectangle{1.0e6f, -1.0e6f, 1.0f, 1.0f}, 0.0f));
    for (const Case& c : cases) {
        const Rectangle view = frameViewOf(c.camera, kWidth, kHeight).world;
        EXPECT_NEAR(view.x, c.expected.x, 0.01f * c.expected.width);
        EXPECT_NEAR(view.y, c.expected.y, 0.01f * c.expected.height);
        EXPECT_NEAR(view.width, c.expected.width, 0.01f * c.expected.width);
        EXPECT_NEAR(view.height, c.expected.height, 0.01f * c.expected.height);
    }
}

TEST_F(DrawIdentity, TheAtlasAndTheOverviewPictureAreReleasedWithTheDungeon) {
    manager.drawAllMaps(true);
    Image ignored =
        render(cameraAt(start->position, 0.5f), [&](const FrameView& view) { manager.drawMaps(0.0f, view); });
    UnloadImage(ignored);
    // The atlas does not grow with the rooms and the picture is one target's size.
    EXPECT_GT(manager.extraGpuBytes(), 0u);
    EXPECT_LE(manager.extraGpuBytes(), std::size_t{kWidth} * kHeight * 4 + std::size_t{2048} * 2048 * 4);
    manager.unloadDungeon();
    EXPECT_EQ(manager.extraGpuBytes(), 0u);
}

// The overview picture is kept between frames: whatever it shows must follow the camera and the
// rooms from the next frame on, in the same target.
TEST_F(DrawIdentity, TheOverviewPictureFollowsTheCameraAndTheRooms) {
    manager.drawAllMaps(true);
    const RenderTexture2D target = LoadRenderTexture(kWidth, kHeight);
    const auto frame = [&](const Camera2D& camera, const Drawing& drawing) {
        return renderInto(target, camera, drawing);
    };
    const Camera2D first = cameraAt(start->position, 1.0f);
    const Camera2D moved = cameraAt(Vector2{start->position.x + 37.5f, start->position.y - 11.0f}, 1.0f);
    Image ignored = frame(first, [&](const FrameView& view) { manager.drawMaps(0.0f, view); });
    UnloadImage(ignored);
    const std::function<void()> changes[] = {
        [] {},                                // the camera moves (below)
        [&] { start->position.x += 64.0f; },  // a room moves
        [&] { manager.maps[(manager.startIndex + 1) % manager.maps.size()].tiles.clear(); },  // one empties
    };
    for (const auto& change : changes) {
        change();
        start->measureDrawnExtent();
        manager.markRoomsChanged();
        Image fast = frame(moved, [&](const FrameView& view) { manager.drawMaps(0.0f, view); });
        Image plain = frame(moved, [&](const FrameView&) { drawOneByOne(manager, 0.0f); });
        EXPECT_EQ(compare(plain, fast).pixels, 0);
        UnloadImage(fast);
        UnloadImage(plain);
    }
    UnloadRenderTexture(target);
}
