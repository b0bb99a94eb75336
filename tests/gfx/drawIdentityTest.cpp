#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/random.h"
#include "render/drawView.h"
#include "render/mapManager.h"
#include "render/roomPictures.h"
#include "support/layerTextures.h"
#include "support/testSupport.h"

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

// Every room drawn the plain way: its opacity step, then one draw call per layer from a texture of
// the layer's own, view or not.
void drawOneByOne(MapManager& manager, float frameTime) {
    const LayerTextures own(manager.pictures);
    for (Map& room : manager.maps) {
        room.stepAlpha(manager.animationSpeed, frameTime);
        if (room.showsTiles()) own.draw(room);
    }
}

// Whether pixel `first` of a and pixel `second` of b have the same colour.
bool sameColour(const Image& a, const Image& b, int first, int second) {
    return std::memcmp(static_cast<const unsigned char*>(a.data) + first * 4,
                       static_cast<const unsigned char*>(b.data) + second * 4, 3) == 0;
}

// Distance from v to the nearest whole number.
double offWhole(double v) { return std::fabs(v - std::round(v)); }

struct RuleCheck {
    int breaks = 0;            // pixels that show no colour the rule allows
    float borderShare = 0.0f;  // the larger share of pixel columns or rows near a texel border
};

// The exactness rule for a drawn frame, computed on the CPU: every pixel shows what nearest-texel
// sampling of its layers gives at its centre, composited in drawing order over black, except where
// the centre lies within a tiny margin of a texel border, where each layer may show either
// neighbouring texel (or, at its edge, nothing). Layers lie on whole world units with one texel per
// unit, so texel borders are the whole world units. Blending rounds on the GPU: a channel may be 2 off.
class PixelRule {
public:
    explicit PixelRule(const MapManager& manager) {
        for (const auto& entry : manager.pictures.entries()) {
            Image image = pictureImage(manager.pictures, entry.image.id);
            if (image.data == nullptr) continue;
            texels[entry.image.id] = image;
        }
        for (const Map& room : manager.maps) {
            overview = overview || room.showAll;
            if (!room.showsTiles()) continue;
            const Color tint =
                room.showAll ? WHITE : Color{255, 255, 255, static_cast<unsigned char>(std::round(room.alpha))};
            const int originX = static_cast<int>(std::round(room.position.x));
            const int originY = static_cast<int>(std::round(room.position.y));
            for (const std::vector<Tile>& row : room.tiles()) {
                for (const Tile& tile : row) {
                    for (const LayerImage& texture : tile.images) {
                        const auto found = texels.find(texture.id);
                        if (found == texels.end()) continue;
                        addLayer(Layer{&found->second, originX + tile.column * room.tileWidth,
                                       originY + tile.row * room.tileHeight, texture.width, texture.height, tint});
                    }
                }
            }
        }
    }
    ~PixelRule() {
        for (auto& [id, image] : texels) UnloadImage(image);
    }
    PixelRule(const PixelRule&) = delete;
    PixelRule& operator=(const PixelRule&) = delete;

    RuleCheck check(const Image& drawn, const Camera2D& camera) const {
        if (overview && camera.zoom <= RoomPictures::kMaxZoom) return checkFar(drawn, camera);
        // A thousandth of a pixel covers the GPU's rounding of positions where a pixel spans many texels.
        const double margin = std::max<double>(kTexelBorderMargin, 1.0 / 1024.0 / camera.zoom);
        std::vector<std::vector<long long>> columns(kWidth);
        std::vector<std::vector<long long>> rows(kHeight);
        int nearColumns = 0;
        int nearRows = 0;
        for (int x = 0; x < kWidth; ++x) {
            nearColumns += candidates(camera.target.x + (x + 0.5 - camera.offset.x) / camera.zoom, margin, columns[x]);
        }
        for (int y = 0; y < kHeight; ++y) {
            nearRows += candidates(camera.target.y + (y + 0.5 - camera.offset.y) / camera.zoom, margin, rows[y]);
        }
        RuleCheck result;
        result.borderShare = std::max(static_cast<float>(nearColumns) / kWidth, static_cast<float>(nearRows) / kHeight);
        const auto* bytes = static_cast<const unsigned char*>(drawn.data);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* pixel = bytes + (y * kWidth + x) * 4;
                bool allowed = false;
                for (const Rgb& colour : allowedColours(columns[x], rows[y])) {
                    allowed = allowed || (std::abs(colour[0] - pixel[0]) <= 2 && std::abs(colour[1] - pixel[1]) <= 2 &&
                                          std::abs(colour[2] - pixel[2]) <= 2);
                }
                result.breaks += !allowed;
            }
        }
        return result;
    }

private:
    using Rgb = std::array<int, 3>;

    // Where a pixel spans a room picture's texel or more, the rule is the one such a picture keeps:
    // every pixel shows the layers as drawn at some world texel of its own square, one at the middle
    // of a square of RoomPictures::kScale units (the rooms lie on multiples of it).
    RuleCheck checkFar(const Image& drawn, const Camera2D& camera) const {
        constexpr int kScale = RoomPictures::kScale;
        const double reach = 0.5 / camera.zoom + 1.0 / 128.0;
        const auto middles = [&](double centre) {
            std::vector<long long> out;
            for (long long square = static_cast<long long>(std::floor((centre - reach) / kScale)) - 1;
                 square * kScale + kScale / 2 <= centre + reach; ++square) {
                const long long middle = square * kScale + kScale / 2;
                if (std::fabs(static_cast<double>(middle) - centre) <= reach) out.push_back(middle);
            }
            return out;
        };
        std::vector<std::vector<long long>> columns(kWidth);
        std::vector<std::vector<long long>> rows(kHeight);
        for (int x = 0; x < kWidth; ++x)
            columns[x] = middles(camera.target.x + (x + 0.5 - camera.offset.x) / camera.zoom);
        for (int y = 0; y < kHeight; ++y)
            rows[y] = middles(camera.target.y + (y + 0.5 - camera.offset.y) / camera.zoom);
        std::unordered_map<long long, Rgb> known;
        const auto colourAt = [&](long long tx, long long ty) {
            const long long key = tx * 1000003LL + ty;
            if (const auto found = known.find(key); found != known.end()) return found->second;
            const Rgb colour = allowedColours({tx}, {ty}).front();
            known.emplace(key, colour);
            return colour;
        };
        RuleCheck result;
        result.borderShare = 1.0f;
        const auto* bytes = static_cast<const unsigned char*>(drawn.data);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* pixel = bytes + (y * kWidth + x) * 4;
                bool allowed = false;
                for (std::size_t c = 0; c < columns[x].size() && !allowed; ++c) {
                    for (std::size_t r = 0; r < rows[y].size() && !allowed; ++r) {
                        const Rgb colour = colourAt(columns[x][c], rows[y][r]);
                        allowed = std::abs(colour[0] - pixel[0]) <= 2 && std::abs(colour[1] - pixel[1]) <= 2 &&
                                  std::abs(colour[2] - pixel[2]) <= 2;
                    }
                }
                result.breaks += !allowed;
            }
        }
        return result;
    }

    struct Layer {
        const Image* texels;
        int x, y, width, height;
        Color tint;
    };
    static constexpr int kBucket = 32;  // world units per side of a bucket of the layer index

    static long long bucketKey(long long bucketX, long long bucketY) { return bucketX * 1000003LL + bucketY; }
    static long long bucketOf(long long v) { return v >= 0 ? v / kBucket : -((-v + kBucket - 1) / kBucket); }

    void addLayer(const Layer& layer) {
        const int index = static_cast<int>(layers.size());
        layers.push_back(layer);
        for (long long bx = bucketOf(layer.x); bx <= bucketOf(layer.x + layer.width - 1); ++bx) {
            for (long long by = bucketOf(layer.y); by <= bucketOf(layer.y + layer.height - 1); ++by) {
                buckets[bucketKey(bx, by)].push_back(index);
            }
        }
    }

    // The texel columns (or rows) a centre at world coordinate v may sample; returns whether it is near a border.
    static bool candidates(double v, double margin, std::vector<long long>& out) {
        if (offWhole(v) < margin) {
            const long long border = std::llround(v);
            out = {border - 1, border};
            return true;
        }
        out = {static_cast<long long>(std::floor(v))};
        return false;
    }

    std::vector<Rgb> allowedColours(const std::vector<long long>& xs, const std::vector<long long>& ys) const {
        std::vector<int> covering;
        for (const long long tx : xs) {
            for (const long long ty : ys) {
                const auto found = buckets.find(bucketKey(bucketOf(tx), bucketOf(ty)));
                if (found != buckets.end()) covering.insert(covering.end(), found->second.begin(), found->second.end());
            }
        }
        std::sort(covering.begin(), covering.end());
        covering.erase(std::unique(covering.begin(), covering.end()), covering.end());
        std::vector<Rgb> colours{{0, 0, 0}};
        for (const int index : covering) {
            const Layer& layer = layers[index];
            // A layer whose edge lies at the border may cover the pixel or not; covering it, it samples
            // its own texture there, which repeats: beyond its edge lies its opposite edge.
            std::vector<Color> options;
            bool mayMiss = false;
            bool reaches = false;
            for (const long long tx : xs) {
                for (const long long ty : ys) {
                    const bool inside =
                        tx >= layer.x && ty >= layer.y && tx < layer.x + layer.width && ty < layer.y + layer.height;
                    reaches = reaches || inside;
                    mayMiss = mayMiss || !inside;
                }
            }
            if (!reaches) continue;
            for (const long long tx : xs) {
                for (const long long ty : ys) {
                    const long long column = ((tx - layer.x) % layer.width + layer.width) % layer.width;
                    const long long row = ((ty - layer.y) % layer.height + layer.height) % layer.height;
                    const unsigned char* t = static_cast<const unsigned char*>(layer.texels->data) +
                                             (row * layer.texels->width + column) * 4;
                    options.push_back(
                        Color{t[0], t[1], t[2], static_cast<unsigned char>(t[3] * layer.tint.a / 255.0f + 0.5f)});
                }
            }
            if (options.empty()) continue;
            std::vector<Rgb> next = mayMiss ? colours : std::vector<Rgb>{};
            for (const Rgb& under : colours) {
                for (const Color& over : options) {
                    const float a = over.a / 255.0f;
                    next.push_back({static_cast<int>(std::lround(over.r * a + under[0] * (1.0f - a))),
                                    static_cast<int>(std::lround(over.g * a + under[1] * (1.0f - a))),
                                    static_cast<int>(std::lround(over.b * a + under[2] * (1.0f - a)))});
                }
            }
            std::sort(next.begin(), next.end());
            next.erase(std::unique(next.begin(), next.end()), next.end());
            colours = std::move(next);
        }
        return colours;
    }

    std::map<unsigned int, Image> texels;
    bool overview = false;      // the rooms are shown in the overview
    std::vector<Layer> layers;  // in drawing order
    std::unordered_map<long long, std::vector<int>> buckets;
};

class DrawIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        manager.generateDungeon(kMainConfigPath, DungeonSeed{31});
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
    // drawMaps through one camera, with no time passing, checked against the rule. The overview's
    // picture lies on its own pixel grid: it keeps the rule for the camera of that grid. Where few
    // pixel centres lie near texel borders, `blocks` counts the 2 x 2 squares of pixels that all
    // differ from the layer-by-layer drawing: a seam between atlas cells would make one.
    RuleCheck drawnByRule(const Camera2D& camera, bool overview, int* blocks = nullptr) {
        Image fast = render(camera, [&](const FrameView& view) { manager.drawMaps(0.0f, view); });
        const Camera2D sampled = overview ? pictureCamera(camera) : camera;
        const RuleCheck check = PixelRule(manager).check(fast, sampled);
        if (blocks != nullptr) {
            Image plain = render(sampled, [&](const FrameView&) { drawOneByOne(manager, 0.0f); });
            *blocks = compare(plain, fast).blocks;
            UnloadImage(plain);
        }
        UnloadImage(fast);
        return check;
    }

    CaptureStdout quiet;
    MapManager manager;
    Map* start = nullptr;
};

}  // namespace

// The atlas keeps the exactness rule at every zoom and camera target, in the overview and out of
// it: the wheel's zooms with targets on half units (a drag by an odd number of pixels gives them,
// and zooms 1, 0.6, 0.2 and 0.01 then put pixel centres on texel borders), and zooms between. Where
// few pixel centres lie near texel borders, no 2 x 2 block may differ from the layer-by-layer
// drawing at all: a seam between atlas cells would.
TEST_F(DrawIdentity, EveryPixelShowsANearestTexelOfItsLayers) {
    const int columns = manager.matrix.width();
    const int rows = manager.matrix.height();
    const float worldWidth = static_cast<float>(columns * start->getWidth());
    const float worldHeight = static_cast<float>(rows * start->getHeight());
    const float fitZoom = std::min(kWidth / worldWidth, kHeight / worldHeight);
    const Vector2 corner = start->position;
    const Vector2 halfUnits{corner.x + 37.5f, corner.y - 11.5f};
    struct Case {
        const char* name;
        bool overview;
        Vector2 target;
        float zoom;
    };
    const Case cases[] = {
        {"full opacity on the start room", false, {corner.x + 320.0f, corner.y + 240.0f}, 1.0f},
        {"mid-fade where four rooms meet", false, corner, 1.0f},
        {"mid-fade, target between pixels", false, {corner.x + 0.3f, corner.y + 0.7f}, 1.0f},
        {"mid-fade, target on half units", false, halfUnits, 1.0f},
        {"mid-fade at 0.6, half units", false, halfUnits, 0.6f},
        {"mid-fade at 0.2, half units", false, halfUnits, 0.2f},
        {"mid-fade zoomed out", false, corner, 0.45f},
        {"mid-fade zoomed in", false, {corner.x + 3.6f, corner.y + 1.2f}, 1.75f},
        {"double size, every other pixel on a texel border", false, {corner.x + 0.25f, corner.y}, 2.0f},
        {"overview where four rooms meet", true, corner, 1.0f},
        {"overview, target on half units", true, halfUnits, 1.0f},
        {"overview, target off pixels", true, {corner.x + 0.3f, corner.y + 0.7f}, 1.0f},
        {"overview at 0.8, half units", true, halfUnits, 0.8f},
        {"overview at 0.6, half units", true, halfUnits, 0.6f},
        {"overview at 0.4, half units", true, halfUnits, 0.4f},
        {"overview at 0.2, half units", true, halfUnits, 0.2f},
        {"overview at 0.05 (from the rooms' pictures), half units", true, halfUnits, 0.05f},
        {"overview at 0.01, half units", true, halfUnits, 0.01f},
        {"overview of the whole dungeon", true, {worldWidth / 2.0f, worldHeight / 2.0f}, fitZoom},
        {"overview zoomed in", true, {corner.x + 10.25f, corner.y}, 2.5f},
        {"overview at half size", true, corner, 0.5f},
    };
    for (const Case& c : cases) {
        manager.drawAllMaps(c.overview);
        int blocks = 0;
        const RuleCheck check = drawnByRule(cameraAt(c.target, c.zoom), c.overview, &blocks);
        EXPECT_EQ(check.breaks, 0) << c.name;
        if (check.borderShare < 0.02f) {
            EXPECT_EQ(blocks, 0) << c.name << ": differing pixels form an area";
        }
    }
}

// The rule itself tells a wrong texel: the layer-by-layer drawing keeps it, and the same drawing
// through a camera one texel off breaks it nearly everywhere.
TEST_F(DrawIdentity, ThePixelRuleCatchesAWrongTexel) {
    const Camera2D camera = cameraAt(Vector2{start->position.x + 37.5f, start->position.y}, 0.6f);
    const Drawing plain = [&](const FrameView&) { drawOneByOne(manager, 0.0f); };
    Camera2D shifted = camera;
    shifted.target.x += 1.0f;
    Image offByOne = render(shifted, plain);
    Image same = render(camera, plain);
    const PixelRule rule(manager);
    EXPECT_GT(rule.check(offByOne, camera).breaks, kWidth * kHeight / 10);
    EXPECT_EQ(rule.check(same, camera).breaks, 0);
    UnloadImage(offByOne);
    UnloadImage(same);
}

TEST_F(DrawIdentity, RoomsOutOfViewDrawNothingButStillFade) {
    std::vector<float> before;
    for (const Map& room : manager.maps) before.push_back(room.alpha);
    const float step = 0.25f * manager.animationSpeed * Map::kFadeRate;
    Image pixels = render(cameraAt(Vector2{-100000.0f, -100000.0f}, 1.0f),
                          [&](const FrameView& view) { manager.drawMaps(0.25f, view); });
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
            dir.write("room.json",
                      R"({"size": [1, 1], "sizeTile": [16, 16], "defaultTexture": "x", "rows": )" + c.rows + "}"),
            -1);
        ASSERT_NE(map, nullptr);
        map->position = c.position;
        map->active = false;
        map->alpha = 255.0f;
        map->animated = false;
        manager.markRoomsChanged();
        Image plain = render(kIdentityCamera, [&](const FrameView&) { LayerTextures(manager.pictures).draw(*map); });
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
    const Rectangle everything =
        frameViewOf(Camera2D{{540.0f, 360.0f}, {0.0f, 0.0f}, 0.0f, 0.0f}, kWidth, kHeight).world;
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
    // The atlas does not grow with the rooms, the picture is one target's size, and the rooms' far
    // pictures hold nothing on the GPU.
    for (const float zoom : {0.5f, 0.02f}) {
        Image ignored =
            render(cameraAt(start->position, zoom), [&](const FrameView& view) { manager.drawMaps(0.0f, view); });
        UnloadImage(ignored);
        EXPECT_GT(manager.extraGpuBytes(), 0u);
        EXPECT_LE(manager.extraGpuBytes(), std::size_t{kWidth} * kHeight * 4 + std::size_t{2048} * 2048 * 4);
        EXPECT_EQ(manager.extraGpuBytes(), manager.currentAtlas().gpuBytes() + std::size_t{kWidth} * kHeight * 4);
    }
    manager.unloadDungeon();
    EXPECT_EQ(manager.extraGpuBytes(), 0u);
}

// The overview picture is kept between frames: whatever it shows must follow the camera and the
// rooms from the next frame on, in the same target, near and at a far zoom (where the rooms' far
// pictures, made with the dungeon, must be made again).
TEST_F(DrawIdentity, TheOverviewPictureFollowsTheCameraAndTheRooms) {
    manager.drawAllMaps(true);
    const RenderTexture2D target = LoadRenderTexture(kWidth, kHeight);
    const auto frame = [&](const Camera2D& camera, const Drawing& drawing) {
        return renderInto(target, camera, drawing);
    };
    for (const float zoom : {1.0f, 0.05f}) {
        const Camera2D first = cameraAt(start->position, zoom);
        const Camera2D moved =
            cameraAt(Vector2{start->position.x + 37.5f / zoom, start->position.y - 11.0f / zoom}, zoom);
        Image ignored = frame(first, [&](const FrameView& view) { manager.drawMaps(0.0f, view); });
        UnloadImage(ignored);
        const std::function<void()> changes[] = {
            [] {},                                                                               // the camera moves
            [&] { start->position.x += 64.0f; },                                                 // a room moves
            [&] { manager.maps[(manager.startIndex + 1) % manager.maps.size()].setTiles({}); },  // one empties
        };
        for (const auto& change : changes) {
            change();
            manager.markRoomsChanged();
            Image fast = frame(moved, [&](const FrameView& view) { manager.drawMaps(0.0f, view); });
            EXPECT_EQ(PixelRule(manager).check(fast, pictureCamera(moved)).breaks, 0) << "zoom " << zoom;
            UnloadImage(fast);
        }
    }
    UnloadRenderTexture(target);
}

// A steady drag by an odd number of pixels leaves the camera on half units and at fractions of a
// pixel at zooms below 1. From frame to frame the overview must move as one piece by whole pixels:
// every pixel still in view shows what the previous frame showed where it was, so no column or row
// appears twice or vanishes. The picture's grid stays within half a pixel of the camera, what
// entered the view keeps the pixel rule, and the picture after the drag is the one a whole repaint
// for the same camera gives, wherever the picture's wrap-around has put its pieces.
TEST_F(DrawIdentity, ADragShiftsTheOverviewByWholePixels) {
    manager.drawAllMaps(true);
    const RenderTexture2D target = LoadRenderTexture(kWidth, kHeight);
    const Drawing drawMaps = [&](const FrameView& view) { manager.drawMaps(0.0f, view); };
    struct Case {
        float zoom;
        Vector2 step;  // world units a frame
    };
    // The game moves the target by half the mouse delta: (3, -1) pixels at the near zooms; at the far
    // one, where that moves no pixel, as many world units as (3, -1) pixels of the zoom.
    const Case cases[] = {{1.0f, {1.5f, 0.5f}}, {0.4f, {1.5f, 0.5f}}, {0.2f, {1.5f, 0.5f}}, {0.05f, {60.0f, 20.0f}}};
    for (const Case& c : cases) {
        const float zoom = c.zoom;
        Camera2D camera = cameraAt(Vector2{start->position.x + 0.5f, start->position.y + 0.5f}, zoom);
        Image previous = renderInto(target, camera, drawMaps);
        long long travelled = 0;
        for (int frame = 0; frame < 12; ++frame) {
            PictureCorner before = pictureCorner(camera);
            camera.target.x -= c.step.x;
            camera.target.y += c.step.y;
            const PictureCorner after = pictureCorner(camera);
            const Camera2D onGrid = pictureCamera(camera);
            EXPECT_LE(std::fabs(onGrid.target.x - camera.target.x) * zoom, 0.5f + 1e-3f) << "zoom " << zoom;
            EXPECT_LE(std::fabs(onGrid.target.y - camera.target.y) * zoom, 0.5f + 1e-3f) << "zoom " << zoom;
            Image current = renderInto(target, camera, drawMaps);
            const long long shiftX = after.left - before.left;
            const long long shiftY = after.top - before.top;
            travelled += std::llabs(shiftX) + std::llabs(shiftY);
            int moved = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const long long fromX = x + shiftX;
                    const long long fromY = y + shiftY;
                    if (fromX < 0 || fromY < 0 || fromX >= kWidth || fromY >= kHeight) continue;
                    moved += !sameColour(current, previous, y * kWidth + x, static_cast<int>(fromY * kWidth + fromX));
                }
            }
            EXPECT_EQ(moved, 0) << "zoom " << zoom << ", frame " << frame << ": the picture did not move as one piece";
            UnloadImage(previous);
            previous = current;
        }
        EXPECT_GT(travelled, 0) << "zoom " << zoom;
        EXPECT_EQ(PixelRule(manager).check(previous, pictureCamera(camera)).breaks, 0) << "zoom " << zoom;
        manager.markRoomsChanged();
        Image repainted = renderInto(target, camera, drawMaps);
        EXPECT_EQ(compare(repainted, previous).pixels, 0) << "zoom " << zoom << ": the drag's strips differ";
        UnloadImage(repainted);
        UnloadImage(previous);
    }
    UnloadRenderTexture(target);
}

// The picture itself, with a painter that gives every grid pixel a colour of its own place: after
// any run of shifts (along one axis, both, backwards, past the picture's size, across the wrap) each
// pixel shows the grid pixel the camera puts there. A paint that fails part way leaves no picture
// that passes for one: the next frame paints it whole.
TEST(OverviewPicture, EveryPixelShowsItsGridPixelAfterAnyShiftAndAfterAFailedPaint) {
    constexpr int kSide = 96;
    const auto colourOf = [](long long column, long long row) {
        const auto low = [](long long n) { return static_cast<unsigned char>(n & 255); };
        return std::array<unsigned char, 3>{
            low(column), low(row), static_cast<unsigned char>(((column >> 8) & 15) | (((row >> 8) & 15) << 4))};
    };
    int failAt = -1;  // the paint call that raises; -1 for none
    int calls = 0;
    const OverviewSnapshot::PaintRooms paint = [&](const PixelGrid& grid, unsigned char* pixels) {
        if (calls++ == failAt) throw std::runtime_error("no memory for the strip");
        for (int r = 0; r < grid.height; ++r) {
            for (int c = 0; c < grid.width; ++c) {
                const auto colour =
                    colourOf(static_cast<long long>(grid.left) + c, static_cast<long long>(grid.top) + r);
                unsigned char* pixel = pixels + (static_cast<std::size_t>(r) * grid.width + c) * 4;
                std::memcpy(pixel, colour.data(), 3);
                pixel[3] = 255;
            }
        }
    };
    OverviewSnapshot snapshot;
    const RenderTexture2D target = LoadRenderTexture(kSide, kSide);
    const auto wrongPixels = [&](const Camera2D& camera) {
        Image shown =
            renderInto(target, camera, [&](const FrameView& view) { EXPECT_TRUE(snapshot.show(view, 1, paint)); });
        const PictureCorner corner = pictureCorner(camera);
        const auto* bytes = static_cast<const unsigned char*>(shown.data);
        int wrong = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x)
                wrong +=
                    std::memcmp(bytes + (y * kSide + x) * 4, colourOf(corner.left + x, corner.top + y).data(), 3) != 0;
        }
        UnloadImage(shown);
        return wrong;
    };
    // Targets in world units at zoom 0.5: a world unit is half a pixel.
    const Vector2 moves[] = {{0, 0},    {6, 0},     {0, 10},  {14, -22},  {-40, 6},   {150, 0},
                             {0, -150}, {250, 300}, {-3, -3}, {1000, -7}, {-190, 190}};
    Camera2D camera{Vector2{kSide / 2.0f, kSide / 2.0f}, Vector2{0.0f, 0.0f}, 0.0f, 0.5f};
    for (const Vector2& move : moves) {
        camera.target.x += move.x;
        camera.target.y += move.y;
        EXPECT_EQ(wrongPixels(camera), 0) << "after a move by (" << move.x << ", " << move.y << ")";
    }
    // A diagonal shift paints a column strip and then a row strip: the second fails.
    failAt = calls + 1;
    camera.target.x += 8.0f;
    camera.target.y += 8.0f;
    EXPECT_THROW(wrongPixels(camera), std::runtime_error);
    EndMode2D();
    EndTextureMode();
    failAt = -1;
    // Back where the picture was whole: the strip painted before the failure must not show there.
    camera.target.x -= 8.0f;
    camera.target.y -= 8.0f;
    EXPECT_EQ(wrongPixels(camera), 0) << "after a failed paint";
    snapshot.release();
    UnloadRenderTexture(target);
}
