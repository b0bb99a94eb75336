#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "check/dungeonPicture.h"
#include "check/roomPicture.h"
#include "core/dataPaths.h"
#include "core/jsonRead.h"
#include "core/pixels.h"
#include "core/random.h"
#include "dungeon/dungeonPlan.h"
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
    {
        CaptureStdout quiet;
        room.loadMap(path, RoomOrigin{DungeonSeed{seed}, 0, 0});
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

// A frame read back from the GPU (R8G8B8A8) as Pixels.
Pixels pixelsOf(const Image& frame) {
    Pixels pixels(frame.width, frame.height);
    std::memcpy(pixels.rgba.data(), frame.data, pixels.rgba.size());
    return pixels;
}

// Pixels whose colour differs (the frame's alpha is not shown).
int differingPixels(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int differing = 0;
    for (int pixel = 0; pixel < a.width * a.height; ++pixel) {
        if (std::memcmp(a.rgba.data() + pixel * 4, b.rgba.data() + pixel * 4, 3) != 0) ++differing;
    }
    return differing;
}

// The colour and alpha of one pixel, to compare whole.
std::array<std::uint8_t, 4> pixelAt(const Pixels& pixels, int x, int y) {
    const std::uint8_t* at = pixels.at(x, y);
    return {at[0], at[1], at[2], at[3]};
}

}  // namespace

// Each product rounded on its own, as an 8-bit target's blend rounds, and clipped to the canvas:
// not the straight-alpha compositing of blendOver, which keeps a half-covered colour whole over
// nothing and so would not give the game's pixels.
TEST(RoomPicture, BlendsAsTheGpuRoundsClippedToTheCanvas) {
    using Rgba = std::array<std::uint8_t, 4>;
    struct Case {
        const char* what;
        PixelColour under;
        PixelColour over;
        int x;
        Rgba expected[3];
    };
    const PixelColour blue{0, 0, 255, 255};
    const PixelColour halfRed{255, 0, 0, 128};
    const Case cases[] = {
        {"half red over blue, the right pixel only",
         blue,
         halfRed,
         2,
         {{0, 0, 255, 255}, {0, 0, 255, 255}, {128, 0, 127, 255}}},
        {"half past the left edge", blue, halfRed, -1, {{128, 0, 127, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}}},
        {"wholly past the right edge", blue, halfRed, 3, {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}}},
        {"over nothing, the colour scaled by its alpha",
         PixelColour{0, 0, 0, 0},
         PixelColour{200, 100, 50, 128},
         1,
         {{0, 0, 0, 0}, {100, 50, 25, 128}, {100, 50, 25, 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixels canvas = filled(3, 1, c.under);
        blendOverAsTheGpu(canvas, filled(2, 1, c.over), c.x, 0);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pixelAt(canvas, x, 0), c.expected[x]) << "pixel " << x;
    }
}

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
            const RoomPicture picture = drawRoomPicture(path, RoomOrigin{DungeonSeed{seed}, 0, 0});
            ASSERT_TRUE(picture.loaded);
            for (const bool batched : {true, false}) {
                Image game = gameDrawing(path, seed, batched);
                EXPECT_EQ(differingPixels(picture.image, pixelsOf(game)), 0) << (batched ? "atlas" : "one by one");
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
        const int width = picture.image.width;
        const int height = picture.image.height;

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
        EXPECT_EQ(differingPixels(picture.image, pixelsOf(game)), 0);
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
    EXPECT_TRUE(huge.image.empty());
    EXPECT_NE(huge.failure.find("past the budget of"), std::string::npos) << huge.failure;
    const DungeonPicture broken = drawDungeonPicture(dir.write("broken.json", "{\"minSize\": 3,"), DungeonSeed{1});
    EXPECT_NE(broken.failure.find("not JSON"), std::string::npos) << broken.failure;

    // A 1 KB room of 256 x 256 one-pixel tiles in every room cell of large grids: the game's budgets
    // are applied before any room is composed, so each is refused at once, the tile budget naming
    // the room the game would not build whole.
    const std::string dot = dir.sheet("dot.png", 1, 1, 1, 1);
    std::string emptyRows;
    for (int row = 0; row < 256; ++row) emptyRows += row == 0 ? "[]" : ",[]";
    const std::string tiny = dir.write("tiny.json", R"({"size": [256, 256], "sizeTile": [1, 1], "defaultTexture": ")" +
                                                        dot + R"(", "rows": [)" + emptyRows + "]}");
    nlohmann::json everywhere = jsonRead::readFile(kMainConfigPath);
    for (auto& [table, entries] : everywhere.items()) {
        if (!entries.is_array()) continue;
        for (nlohmann::json& listed : entries) listed["path"] = tiny;
    }
    for (const unsigned seed : {1u, 119u}) {
        everywhere["minSize"] = 64;
        everywhere["maxSize"] = 64;
        const DungeonPicture bomb = drawDungeonPicture(dir.write("bomb.json", everywhere.dump()), DungeonSeed{seed});
        EXPECT_TRUE(bomb.image.empty()) << seed;
        EXPECT_NE(bomb.failure.find("budgets hold (1048576 tiles"), std::string::npos) << bomb.failure;
        EXPECT_NE(bomb.failure.find(tiny + " whole"), std::string::npos) << bomb.failure;
    }
    // Within the tile budget, the picture budget is applied before any room is composed: rooms of
    // one 1024-pixel tile on a 16 x 16 grid.
    const std::string large =
        dir.write("large.json",
                  R"({"size": [1, 1], "sizeTile": [1024, 1024], "defaultTexture": ")" + dot + R"(", "rows": [[]]})");
    for (auto& [table, entries] : everywhere.items()) {
        if (!entries.is_array()) continue;
        for (nlohmann::json& listed : entries) listed["path"] = large;
    }
    everywhere["minSize"] = 16;
    everywhere["maxSize"] = 16;
    const DungeonPicture wide = drawDungeonPicture(dir.write("wide.json", everywhere.dump()), DungeonSeed{1});
    EXPECT_TRUE(wide.image.empty());
    EXPECT_NE(wide.failure.find("past the budget of"), std::string::npos) << wide.failure;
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
    const RoomPicture picture = drawRoomPicture(room, RoomOrigin{DungeonSeed{1}, 0, 0});
    ASSERT_TRUE(picture.loaded);
    EXPECT_EQ(pixelAt(picture.image, 4, 4), (std::array<std::uint8_t, 4>{150, 50, 50, 255}));
    EXPECT_EQ(pixelAt(picture.image, 20, 4), (std::array<std::uint8_t, 4>{100, 100, 100, 255}));
}

// Default tiles left out (as Tiled's save writes a room) or written in full, a room says the same
// tiles: both show the same picture, in the checker and in the game, for every place it may sit.
TEST(RoomPicture, ARoomWrittenInFullShowsWhatItsSparseFormShows) {
    TempDir dir;
    const std::string floor = dir.sheet("floor.png", 64, 48);
    const std::string wall = dir.sheet("wall.png", 80, 16);
    const std::string rug = dir.sheet("rug.png", 32, 32);
    const auto entry = [](int column, const std::vector<std::string>& sprites) {
        nlohmann::json tile{{"tile", column}, {"sprites", sprites}};
        return tile;
    };
    // Rows of a 5 x 3 room: the tiles each row writes, by column.
    const std::vector<std::map<int, std::vector<std::string>>> written = {
        {{2, {wall, rug}}}, {}, {{0, {rug}}, {4, {floor, wall, rug}}}};
    nlohmann::json sparse{
        {"size", {5, 3}}, {"sizeTile", {16, 16}}, {"defaultTexture", floor}, {"rows", nlohmann::json::array()}};
    nlohmann::json full = sparse;
    for (const auto& row : written) {
        nlohmann::json sparseRow = nlohmann::json::array();
        nlohmann::json fullRow = nlohmann::json::array();
        for (int column = 0; column < 5; ++column) {
            const auto found = row.find(column);
            if (found != row.end()) sparseRow.push_back(entry(column, found->second));
            fullRow.push_back(entry(column, found != row.end() ? found->second : std::vector<std::string>{floor}));
        }
        sparse["rows"].push_back(sparseRow);
        full["rows"].push_back(fullRow);
    }
    const std::string sparsePath = dir.write("sparse.json", sparse.dump());
    const std::string fullPath = dir.write("full.json", full.dump());
    for (const RoomOrigin origin :
         {RoomOrigin{DungeonSeed{1}, 0, 0}, RoomOrigin{DungeonSeed{1}, 3, 2}, RoomOrigin{DungeonSeed{977}, 0, 0}}) {
        SCOPED_TRACE("seed " + toString(origin.seed) + " cell " + std::to_string(origin.gridX) + ", " +
                     std::to_string(origin.gridY));
        const RoomPicture fromSparse = drawRoomPicture(sparsePath, origin);
        const RoomPicture fromFull = drawRoomPicture(fullPath, origin);
        ASSERT_TRUE(fromSparse.loaded && fromFull.loaded);
        EXPECT_EQ(differingPixels(fromSparse.image, fromFull.image), 0);
        LayerPictures pictures;
        std::vector<std::string> keys[2];
        for (int form = 0; form < 2; ++form) {
            Map room(pictures);
            CaptureStdout quiet;
            room.loadMap(form == 0 ? sparsePath : fullPath, origin);
            for (const std::uint32_t id : room.layerPictures()) keys[form].push_back(pictures.entries()[id - 1].key);
        }
        EXPECT_EQ(keys[0], keys[1]);
        pictures.release();
    }
}

// An edit of one room file changes the cells of the rooms made from it and of no other: the
// dungeon's picture before and after the edit, compared grid cell by grid cell. The edit adds a
// layer on a sheet of many cells, which a dungeon whose rooms drew in load order from one engine
// would pass on to every room after it.
TEST(DungeonPicture, AnEditOfOneRoomFileChangesThatRoomsCellsOnly) {
    TempDir dir;
    nlohmann::json config = jsonRead::readFile(kMainConfigPath);
    config["minSize"] = 3;
    config["maxSize"] = 6;
    const DungeonSeed seed{1};
    RoomSource source;
    const DungeonPlan plan = planDungeon(config, source, seed);
    ASSERT_GT(plan.rooms.size(), 2u);
    // The file of the plan's second room, copied: the copy is what the configuration lists.
    const std::string original = plan.rooms[1].file;
    nlohmann::json room = jsonRead::readFile(original);
    const std::string copy = dir.path("edited.json");
    for (auto& [table, entries] : config.items()) {
        if (!entries.is_array()) continue;
        for (nlohmann::json& listed : entries) {
            if (listed.is_object() && listed.value("path", "") == original) listed["path"] = copy;
        }
    }
    const std::string configPath = dir.write("config.json", config.dump());
    dir.write("edited.json", room.dump());
    const DungeonPicture before = drawDungeonPicture(configPath, seed);
    ASSERT_TRUE(before.failure.empty()) << before.failure;
    nlohmann::json& tile = room["rows"][1][0];
    tile["sprites"].push_back(room["defaultTexture"]);
    tile["sprites"].push_back(room["defaultTexture"]);
    dir.write("edited.json", room.dump());
    const DungeonPicture after = drawDungeonPicture(configPath, seed);
    ASSERT_TRUE(after.failure.empty()) << after.failure;
    const Pixels& a = before.image;
    const Pixels& b = after.image;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);

    const nlohmann::json header = jsonRead::readFile(original);
    const int cellWidth = header["size"][0].get<int>() * header["sizeTile"][0].get<int>();
    const int cellHeight = header["size"][1].get<int>() * header["sizeTile"][1].get<int>();
    std::size_t changed = 0;
    for (const DungeonPlan::Room& planned : plan.rooms) {
        int differing = 0;
        for (int y = planned.cell.y * cellHeight; y < (planned.cell.y + 1) * cellHeight; ++y) {
            for (int x = planned.cell.x * cellWidth; x < (planned.cell.x + 1) * cellWidth; ++x) {
                if (pixelAt(a, x, y) != pixelAt(b, x, y)) ++differing;
            }
        }
        if (planned.file == original) {
            changed += differing > 0 ? 1 : 0;
        } else {
            EXPECT_EQ(differing, 0) << planned.file << " at " << planned.cell.x << ", " << planned.cell.y;
        }
    }
    EXPECT_GT(changed, 0u) << "the edited room should show the edit";
}
