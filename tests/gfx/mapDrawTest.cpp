#include <gtest/gtest.h>

#include <functional>

#include "render/map.h"
#include "support/testSupport.h"

namespace {

constexpr int kCanvas = 96;

// Renders into a black canvas and reads it back, top row first.
class Canvas {
public:
    Canvas() : target(LoadRenderTexture(kCanvas, kCanvas)) {}
    ~Canvas() {
        if (pixels.data != nullptr) UnloadImage(pixels);
        UnloadRenderTexture(target);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void render(const std::function<void()>& drawing) {
        BeginTextureMode(target);
        ClearBackground(BLACK);
        drawing();
        EndTextureMode();
        if (pixels.data != nullptr) UnloadImage(pixels);
        pixels = LoadImageFromTexture(target.texture);
        ImageFlipVertical(&pixels);
    }
    Color at(int x, int y) const { return GetImageColor(pixels, x, y); }
    bool lit(int x, int y) const {
        const Color c = at(x, y);
        return c.r + c.g + c.b > 0;
    }

private:
    RenderTexture2D target;
    Image pixels{};
};

class MapDraw : public ::testing::Test {
protected:
    void SetUp() override {
        white = solidSheet("white.png", WHITE);
        red = solidSheet("red.png", RED);
    }
    void TearDown() override {
        pages.release();
        cache.release();
    }

    std::string solidSheet(const std::string& name, Color colour) {
        Image image = GenImageColor(16, 16, colour);
        const std::string path = dir.path(name);
        ExportImage(image, path.c_str());
        UnloadImage(image);
        return path;
    }
    // A 3 x 2 map in which only the tile at (2, 1) has a layer.
    Map singleTileMap(const std::string& sheet) {
        Map map(cache);
        map.loadMap(dir.write("single.json", R"({"size": [3, 2], "sizeTile": [16, 16], "defaultTexture": "x", "rows": [
            [{"tile": 0, "sprites": []}, {"tile": 1, "sprites": []}, {"tile": 2, "sprites": []}],
            [{"tile": 0, "sprites": []}, {"tile": 1, "sprites": []}, {"tile": 2, "sprites": [")" +
                                                 sheet + R"("]}]]})"));
        return map;
    }

    TempDir dir;
    LayerPictures cache;
    AtlasPages pages;
    Canvas canvas;
    std::string white;
    std::string red;
};

}  // namespace

TEST_F(MapDraw, PlacesTilesAtTheRoundedPositionPlusTheirCell) {
    Map map = singleTileMap(white);
    map.alpha = 255.0f;
    map.position = {10.5f, 20.4f};  // rounds to (11, 20), so the tile's corner is (43, 36)
    canvas.render([&] {
        pages.pack(cache);
        map.draw(pages, 1.0f, 0.0f);
    });
    EXPECT_TRUE(canvas.lit(43, 36));
    EXPECT_TRUE(canvas.lit(58, 51));
    EXPECT_FALSE(canvas.lit(42, 36));
    EXPECT_FALSE(canvas.lit(43, 35));
    EXPECT_FALSE(canvas.lit(59, 51));

    Map corner(cache);
    corner.loadMap(dir.write("corner.json", R"({"size": [1, 1], "sizeTile": [16, 16], "defaultTexture": ")" + white +
                                                R"(", "rows": [[]]})"));
    corner.alpha = 255.0f;
    corner.position = {-0.5f, 0.0f};  // halves round away from zero: x -1
    canvas.render([&] {
        pages.pack(cache);
        corner.draw(pages, 1.0f, 0.0f);
    });
    EXPECT_TRUE(canvas.lit(14, 0));
    EXPECT_FALSE(canvas.lit(15, 0));
}

TEST_F(MapDraw, TintCarriesTheRoundedOpacity) {
    struct Case {
        float alpha;
        unsigned char red;  // white at that alpha byte over black
    };
    // Halves round away from zero, as C's round does: 126.5 gives 127, where rounding half to even
    // would give 126.
    const Case cases[] = {{126.5f, 127}, {126.4f, 126}, {127.5f, 128}, {0.5f, 1}};
    Map map = singleTileMap(white);
    for (const Case& c : cases) {
        map.alpha = c.alpha;
        canvas.render([&] {
            pages.pack(cache);
            map.draw(pages, 1.0f, 0.0f);
        });
        EXPECT_EQ(canvas.at(40, 20).r, c.red) << "alpha " << c.alpha;
    }
}

TEST_F(MapDraw, NothingAtOpacityZeroUnlessInTheOverview) {
    Map map = singleTileMap(white);
    canvas.render([&] {
        pages.pack(cache);
        map.draw(pages, 5.0f, 1.0f / 60.0f);
    });
    EXPECT_FALSE(canvas.lit(40, 20));
    EXPECT_EQ(map.getAlpha(), 0.0f);
    map.showAll = true;
    map.animated = false;
    canvas.render([&] {
        pages.pack(cache);
        map.draw(pages, 5.0f, 1.0f / 60.0f);
    });
    EXPECT_EQ(canvas.at(40, 20).r, 255);  // WHITE tint, although the opacity is still 0
    EXPECT_EQ(map.getAlpha(), 0.0f);
}

TEST_F(MapDraw, LaterLayersCoverEarlierOnes) {
    Map map(cache);
    map.loadMap(dir.write("layers.json", R"({"size": [1, 1], "sizeTile": [16, 16], "defaultTexture": "x", "rows": [
        [{"tile": 0, "sprites": [")" + white +
                                             R"(", ")" + red + R"("]}]]})"));
    map.alpha = 255.0f;
    canvas.render([&] {
        pages.pack(cache);
        map.draw(pages, 1.0f, 0.0f);
    });
    const Color red = RED;
    EXPECT_EQ(canvas.at(5, 5).r, red.r);
    EXPECT_EQ(canvas.at(5, 5).g, red.g);
}

TEST_F(MapDraw, UnloadedMapDrawsNothingButKeepsFading) {
    Map map = singleTileMap(white);
    map.active = true;
    CaptureStdout out;
    map.unloadMap();
    EXPECT_EQ(map.getWidth(), 0);
    EXPECT_EQ(map.getHeight(), 0);
    EXPECT_NE(out.text().find("[UNLOAD MAP] Start unload map : " + dir.path("single.json")), std::string::npos);
    EXPECT_NE(out.text().find("[UNLOAD MAP] succes to unload : " + dir.path("single.json")), std::string::npos);
    canvas.render([&] {
        pages.pack(cache);
        map.draw(pages, 1.0f, 0.5f);
    });
    EXPECT_FALSE(canvas.lit(40, 20));
    EXPECT_FLOAT_EQ(map.getAlpha(), 35.0f);
}

TEST_F(MapDraw, CopiesSharePicturesAndAssigningAnEmptyMapReleasesNone) {
    Map source = singleTileMap(white);
    source.alpha = 255.0f;
    const Map copy = source;
    EXPECT_EQ(copy.tiles()[1][2].images[0].id, source.tiles()[1][2].images[0].id);
    Map drawn = copy;
    canvas.render([&] {
        pages.pack(cache);
        drawn.draw(pages, 1.0f, 0.0f);
    });
    EXPECT_TRUE(canvas.lit(40, 20));
    source = Map();
    EXPECT_TRUE(source.tiles().empty());
    canvas.render([&] {
        pages.pack(cache);
        drawn.draw(pages, 1.0f, 0.0f);
    });
    EXPECT_TRUE(canvas.lit(40, 20));  // the picture is still there
}

TEST_F(MapDraw, UnloadOfANeverLoadedMapWritesBothLinesWithAnEmptyPath) {
    Map map;
    CaptureStdout out;
    map.unloadMap();
    EXPECT_NE(out.text().find("[UNLOAD MAP] Start unload map : \033[0m"), std::string::npos);
    EXPECT_NE(out.text().find("[UNLOAD MAP] succes to unload : \033[0m"), std::string::npos);
}
