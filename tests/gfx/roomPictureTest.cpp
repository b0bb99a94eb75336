#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "check/dungeonPicture.h"
#include "check/roomPicture.h"
#include "core/dataPaths.h"
#include "core/jsonRead.h"
#include "core/random.h"
#include "render/atlasPages.h"
#include "render/map.h"
#include "render/mapManager.h"
#include "support/layerTextures.h"
#include "support/testSupport.h"
#include "tilemap/layerPictures.h"

namespace {

// The room as the game draws it at zoom 1 with its corner at the window's corner, over black.
Image gameDrawing(const std::string& path, unsigned seed, bool batched) {
    LayerPictures cache;
    Map room(cache);
    RandomEngine cells(seed);
    {
        CaptureStdout quiet;
        room.loadMap(path, cells);
    }
    room.alpha = 255.0f;
    const int width = room.width * room.tileWidth;
    const int height = room.height * room.tileHeight;
    AtlasPages atlas;
    if (batched) atlas.pack(cache);
    const LayerTextures own(cache);
    const RenderTexture2D target = LoadRenderTexture(width, height);
    BeginTextureMode(target);
    ClearBackground(BLACK);
    BeginMode2D(Camera2D{Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}, 0.0f, 1.0f});
    if (batched) {
        // The whole room in one pass at zoom 1, pixel corners on whole world units.
        const DrawClip wholeRoom{Rectangle{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, 1.0f,
                                 Vector2{0.0f, 0.0f}};
        room.drawTiles(atlas, wholeRoom);
    } else {
        own.draw(room);
    }
    EndMode2D();
    EndTextureMode();
    atlas.release();
    Image pixels = LoadImageFromTexture(target.texture);
    ImageFlipVertical(&pixels);  // a render texture's rows run bottom-up
    UnloadRenderTexture(target);
    cache.release();
    return pixels;
}

// Pixels whose colour differs (the frame's alpha is not shown).
int differingPixels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    const auto* left = static_cast<const unsigned char*>(a.data);
    const auto* right = static_cast<const unsigned char*>(b.data);
    int differing = 0;
    for (int pixel = 0; pixel < a.width * a.height; ++pixel) {
        if (std::memcmp(left + pixel * 4, right + pixel * 4, 3) != 0) ++differing;
    }
    return differing;
}

}  // namespace

// The checker's picture of a room is the game's own drawing of it, pixel for pixel, for one seed:
// rooms with overlays of partial transparency, whole-sheet layers and a missing sheet.
TEST(RoomPicture, EqualsTheGamesDrawingAtZoomOneForTheSameSeed) {
    TempDir dir;
    const std::string floor = dir.sheet("floor.png", 64, 32);
    // Half-transparent cells over the floor, in several strengths.
    Image veil = GenImageColor(32, 16, Color{200, 40, 90, 77});
    ImageDrawRectangle(&veil, 16, 0, 16, 16, Color{10, 250, 60, 201});
    const std::string veilPath = dir.path("veil.png");
    ExportImage(veil, veilPath.c_str());
    UnloadImage(veil);
    const std::string room =
        dir.write("room.json", "{\"size\": [5, 3], \"sizeTile\": [16, 16], \"defaultTexture\": \"" + floor +
                                   "\", \"rows\": [[{\"tile\": 1, \"sprites\": [\"" + floor + "\", \"" + veilPath +
                                   "\"]}], [{\"tile\": 0, \"sprites\": [\"" + veilPath +
                                   "\"], \"properties\": {\"loadRawImage\": 0}}, "
                                   "{\"tile\": 3, \"sprites\": [\"" +
                                   dir.path("gone.png") + "\", \"" + veilPath + "\"]}], []]}");
    const char* shipped[] = {
        "assets/mapData/maps/basicDungeon/middle/Hall_RL.json",
        "assets/mapData/maps/basicDongeon/startRoom/StartLeft.json",
        "assets/mapData/maps/basicDongeon/middleRoom/ClassicRoom.json",
    };
    std::vector<std::string> rooms(std::begin(shipped), std::end(shipped));
    rooms.push_back(room);
    for (const std::string& path : rooms) {
        for (const unsigned seed : {1u, 977u}) {
            SCOPED_TRACE(path + " seed " + std::to_string(seed));
            RandomEngine cells(seed);
            SheetStore sheets;
            const RoomPicture picture = drawRoomPicture(path, sheets, cells);
            ASSERT_TRUE(picture.loaded);
            for (const bool batched : {true, false}) {
                Image game = gameDrawing(path, seed, batched);
                EXPECT_EQ(differingPixels(picture.image.image, game), 0) << (batched ? "atlas" : "one by one");
                UnloadImage(game);
            }
        }
    }
}

// The checker's picture of a whole dungeon is the game's overview of it at zoom 1, pixel for pixel,
// for one seed, in both programs' ways of choosing rooms.
TEST(DungeonPicture, EqualsTheGamesOverviewAtZoomOneForTheSameSeed) {
    TempDir dir;
    struct Case {
        RoomSource source;
        const char* shipped;
        unsigned seed;
    };
    const Case cases[] = {{RoomSource::Tables, kMainConfigPath, 20240611u},
                          {RoomSource::Tables, kMainConfigPath, 7u},
                          {RoomSource::Catalogue, kFixedConfigPath, 20240611u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shipped) + " seed " + std::to_string(c.seed));
        // Small dungeons, so that the whole picture fits one render texture.
        nlohmann::json config = jsonRead::readFile(c.shipped);
        config["minSize"] = 2;
        config["maxSize"] = 3;
        const std::string configPath = dir.write("config.json", config.dump());
        const DungeonPicture picture = drawDungeonPicture(configPath, DungeonSeed{c.seed});
        ASSERT_TRUE(picture.failure.empty()) << picture.failure;
        const int width = picture.image.image.width;
        const int height = picture.image.image.height;

        MapManager manager(c.source);
        {
            CaptureStdout quiet;
            manager.generateDungeon(configPath, DungeonSeed{c.seed});
        }
        manager.drawAllMaps(true);
        const Vector2 centre{static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f};
        const Camera2D camera{centre, centre, 0.0f, 1.0f};
        const RenderTexture2D target = LoadRenderTexture(width, height);
        BeginTextureMode(target);
        ClearBackground(BLACK);
        BeginMode2D(camera);
        manager.drawMaps(0.0f, frameViewOf(camera, width, height, target.id));
        EndMode2D();
        EndTextureMode();
        Image game = LoadImageFromTexture(target.texture);
        ImageFlipVertical(&game);
        UnloadRenderTexture(target);
        EXPECT_EQ(differingPixels(picture.image.image, game), 0);
        UnloadImage(game);
        CaptureStdout quiet;
        manager.unloadDungeon();
    }
}

TEST(DungeonPicture, RefusesAPicturePastItsBudgetAndAnUnreadableConfiguration) {
    TempDir dir;
    // 64 x 64 cells of rooms of 640 x 480 pixels would be 1.2 billion pixels.
    nlohmann::json config = jsonRead::readFile(kMainConfigPath);
    config["minSize"] = 64;
    config["maxSize"] = 64;
    const DungeonPicture huge = drawDungeonPicture(dir.write("huge.json", config.dump()), DungeonSeed{1});
    EXPECT_EQ(huge.image.image.data, nullptr);
    EXPECT_NE(huge.failure.find("past the budget of"), std::string::npos) << huge.failure;
    const DungeonPicture broken = drawDungeonPicture(dir.write("broken.json", "{\"minSize\": 3,"), DungeonSeed{1});
    EXPECT_NE(broken.failure.find("not JSON"), std::string::npos) << broken.failure;
}

// A half-transparent layer shows in a room's picture as the game shows it on its opaque frame: the
// blended colour, opaque, so that viewers (and the pictures the room is pasted into) show it as is.
TEST(RoomPicture, IsOpaqueWithTheGamesColoursUnderHalfTransparentLayers) {
    TempDir dir;
    const std::string grey = dir.path("grey.png");
    const std::string veil = dir.path("veil.png");
    Image image = GenImageColor(16, 16, Color{100, 100, 100, 255});
    ExportImage(image, grey.c_str());
    UnloadImage(image);
    image = GenImageColor(16, 16, Color{200, 0, 0, 128});
    ExportImage(image, veil.c_str());
    UnloadImage(image);
    const std::string room = dir.write(
        "room.json", "{\"size\": [2, 1], \"sizeTile\": [16, 16], \"defaultTexture\": \"" + grey +
                         "\", \"rows\": [[{\"tile\": 0, \"sprites\": [\"" + grey + "\", \"" + veil + "\"]}]]}");
    RandomEngine cells(1);
    SheetStore sheets;
    const RoomPicture picture = drawRoomPicture(room, sheets, cells);
    ASSERT_TRUE(picture.loaded);
    const Color veiled = GetImageColor(picture.image.image, 4, 4);
    const Color plain = GetImageColor(picture.image.image, 20, 4);
    EXPECT_EQ(ColorToInt(veiled), ColorToInt(Color{150, 50, 50, 255}));
    EXPECT_EQ(ColorToInt(plain), ColorToInt(Color{100, 100, 100, 255}));
}
