// Tiled's own renderer as the oracle: a map rasterised by tmxrasterizer and the game's drawing of
// the room imported from it must show the same pixels; and every shipped room exported to Tiled
// and imported again is the same room, drawn by Tiled as the game draws it, and shows the pixels
// the shipped room shows for a seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <raylib.h>

#include "check/roomPicture.h"
#include "core/jsonRead.h"
#include "render/atlasPages.h"
#include "render/map.h"
#include "support/roomTiles.h"
#include "support/testSupport.h"
#include "tiled/exporter.h"
#include "tiled/fileWrite.h"
#include "tiled/importer.h"
#include "tiled/pixels.h"
#include "tiled/tiledMap.h"
#include "tilemap/imageDecode.h"
#include "tilemap/mapFile.h"
#include "tilemap/sheetStore.h"

namespace fs = std::filesystem;
using tiled::Pixels;

namespace {

const std::string kFixtures = "tests/fixtures/tiled/";

// tmxrasterizer's picture of a map, laid over black as the game's window shows it.
Pixels rasterise(const std::string& mapPath, const std::string& outPath, const std::vector<std::string>& hidden = {}) {
    std::string command = "QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing";
    for (const std::string& layer : hidden) command += " --hide-layer '" + layer + "'";
    command += " '" + mapPath + "' '" + outPath + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::optional<Pixels> picture = tiled::loadPixels(outPath);
    EXPECT_TRUE(picture.has_value()) << "tmxrasterizer wrote no picture for " << mapPath;
    if (!picture) return Pixels{};
    for (std::size_t at = 0; at < picture->rgba.size(); at += 4) {
        std::uint8_t* pixel = picture->rgba.data() + at;
        for (int channel = 0; channel < 3; ++channel)
            pixel[channel] = static_cast<std::uint8_t>((pixel[channel] * pixel[3] + 127) / 255);
        pixel[3] = 255;
    }
    return *picture;
}

// The game's drawing of a loaded room at zoom 1 from the origin, read back from a render texture.
Pixels drawRoom(const Map& room, int width, int height) {
    const RenderTexture2D target = LoadRenderTexture(width, height);
    BeginTextureMode(target);
    ClearBackground(BLACK);
    AtlasPages pages;
    pages.pack(*room.pictures);
    Map drawn = room;
    drawn.draw(pages, 1.0f, 0.0f);
    EndTextureMode();
    Image image = LoadImageFromTexture(target.texture);
    ImageFlipVertical(&image);
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Pixels pixels(width, height);
    std::memcpy(pixels.rgba.data(), image.data, pixels.rgba.size());
    UnloadImage(image);
    UnloadRenderTexture(target);
    return pixels;
}

struct Difference {
    int pixels = 0;
    int largest = 0;
    int firstX = -1, firstY = -1;
};

Difference compare(const Pixels& expected, const Pixels& actual) {
    Difference difference;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            int largest = 0;
            for (int channel = 0; channel < 3; ++channel) {
                largest = std::max(largest, std::abs(expected.at(x, y)[channel] - actual.at(x, y)[channel]));
            }
            if (largest == 0) continue;
            if (difference.pixels++ == 0) {
                difference.firstX = x;
                difference.firstY = y;
            }
            difference.largest = std::max(difference.largest, largest);
        }
    }
    return difference;
}

// Loads a room on a cache of its own and draws it, the cache released afterwards.
Pixels drawRoomFile(const std::string& roomPath, int width, int height, bool firstCells = false) {
    LayerPictures cache;
    Map room(cache);
    {
        DiscardStdout quiet;
        room.loadMap(roomPath);
    }
    room.showAll = true;  // drawn fully opaque, as in the overview
    if (firstCells) {
        // Every layer shows its sheet's first cell, as Tiled shows an exported room.
        std::vector<std::vector<Tile>> rows = room.tiles();
        for (std::vector<Tile>& row : rows) {
            for (Tile& tile : row) {
                for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                    if (tile.rawFlags[layer]) continue;
                    std::string refusal;
                    std::uint64_t pixelsLeft = kMaxDecodedSheetPixels;
                    auto sheet = std::make_shared<const Pixels>(loadSheetPixels(
                        tile.sprites[layer], SheetLimits{kMaxSheetFileBytes, kMaxSheetPixels}, refusal, pixelsLeft));
                    if (sheet->empty()) continue;
                    const std::string key = cacheKey(tile.sprites[layer], 0, 0, false);
                    std::uint32_t id = cache.find(key);
                    if (id == 0) id = cache.add(key, tile.sprites[layer], sheet, 0, 0, room.tileWidth, room.tileHeight);
                    tile.images[layer] = cache.image(id);
                }
            }
        }
        room.setTiles(rows);
    }
    Pixels pixels = drawRoom(room, width, height);
    cache.release();
    return pixels;
}

struct OracleCase {
    const char* map;
    std::vector<std::string> hiddenLayers;  // object layers: Tiled draws objects, rooms do not
};

// Names the case in test listings by its map.
void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.map; }

class TiledOracle : public ::testing::TestWithParam<OracleCase> {};

// Imports the map, draws the room as the game does and compares it with tmxrasterizer's picture.
void expectDrawnAsTiledDrawsIt(const std::string& mapPath, const std::vector<std::string>& hiddenLayers) {
    TempDir dir;
    tiled::Warnings warnings;
    const tiled::TiledMap map = tiled::readMap(mapPath, warnings);
    const tiled::ImportedRoom imported = tiled::buildRoom(map, dir.path("sheets"), warnings);
    const std::string roomPath = dir.path("room.json");
    tiled::writeRoom(imported, roomPath);
    // Layer offsets widen tmxrasterizer's picture beyond the map; the fixtures' offsets are not
    // negative, so the map is its top-left part.
    const Pixels whole = rasterise(mapPath, dir.path("tiled.png"), hiddenLayers);
    ASSERT_GE(whole.width, map.width * map.tileWidth);
    ASSERT_GE(whole.height, map.height * map.tileHeight);
    const Pixels expected = tiled::cut(whole, 0, 0, map.width * map.tileWidth, map.height * map.tileHeight);
    const Pixels actual = drawRoomFile(roomPath, expected.width, expected.height);
    const Difference difference = compare(expected, actual);
    const std::string name = fs::path(mapPath).filename().string();
    if (std::getenv("TILED_TEST_KEEP") != nullptr) {
        tiled::savePixels(expected, "/tmp/oracle-" + name + "-tiled.png");
        tiled::savePixels(actual, "/tmp/oracle-" + name + "-game.png");
    }
    // Translucent pixels are blended by Qt in premultiplied bytes and by the GPU in floats, so
    // they may differ by one unit; every opaque pixel is the same.
    EXPECT_LE(difference.largest, 1) << name << ": " << difference.pixels << " pixels differ, by up to "
                                     << difference.largest << ", the first at (" << difference.firstX << ", "
                                     << difference.firstY << ")";
}

TEST_P(TiledOracle, ImportedRoomDrawsAsTiledDrawsTheMap) {
    expectDrawnAsTiledDrawsIt(kFixtures + GetParam().map, GetParam().hiddenLayers);
}

// The same maps as Tiled itself writes them, in both its formats, with its tilesets embedded.
TEST_P(TiledOracle, TheSameMapSavedByTiledItselfToo) {
    TempDir dir;
    for (const char* format : {"tmx", "json"}) {
        SCOPED_TRACE(format);
        // Tiled 1.8 writes wrong image paths for a JSON map named by a relative path, so it is
        // given absolute ones.
        const std::string saved =
            dir.path(std::string("saved-") + GetParam().map + (std::string(format) == "tmx" ? ".tmx" : ".tmj"));
        const std::string command = "QT_QPA_PLATFORM=offscreen tiled --embed-tilesets --export-map " +
                                    std::string(format) + " '" + fs::absolute(kFixtures + GetParam().map).string() +
                                    "' '" + fs::absolute(saved).string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        expectDrawnAsTiledDrawsIt(saved, GetParam().hiddenLayers);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TiledOracle,
                         ::testing::Values(OracleCase{"enc-csv.tmx", {}}, OracleCase{"enc-base64.tmx", {}},
                                           OracleCase{"enc-zlib.tmx", {}}, OracleCase{"enc-gzip.tmx", {}},
                                           OracleCase{"enc-zstd.tmx", {}}, OracleCase{"enc-csv.tmj", {}},
                                           OracleCase{"enc-zstd.tmj", {}}, OracleCase{"groups.tmj", {}},
                                           OracleCase{"collection.tmx", {}}, OracleCase{"rug-alone.tmx", {}},
                                           OracleCase{"doors.tmx", {"doors"}}, OracleCase{"animated.tmx", {}}),
                         [](const ::testing::TestParamInfo<OracleCase>& info) {
                             std::string name = info.param.map;
                             for (char& character : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(character))) character = '_';
                             }
                             return name;
                         });

// A tint with alpha: Tiled's drawing of a tile under #80ff4080 has the colour of the tile times the
// tint weighted by its alpha, which the import gives the room's pixels with the tile's own alpha.
// (tmxrasterizer 1.8.2 stores the tinted cell with the tint's alpha, in place of the floor under
// it, so only its colours are compared here, not laid over black.)
TEST(TiledTint, ATintWithAlphaHasTiledsColours) {
    TempDir dir;
    fs::copy_file(kFixtures + "stone.png", dir.path("stone.png"));
    const std::string mapPath = dir.path("tinted.tmx");
    std::ofstream(mapPath) << R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width="2" height="1" tilewidth="16" tileheight="16" infinite="0" nextlayerid="3" nextobjectid="1">
 <tileset firstgid="1" name="stone" tilewidth="16" tileheight="16" spacing="2" margin="1" tilecount="8" columns="4">
  <image source="stone.png" width="72" height="36"/>
 </tileset>
 <layer id="1" name="floor" width="2" height="1"><data encoding="csv">1,1</data></layer>
 <layer id="2" name="top" width="2" height="1" tintcolor="#80ff4080"><data encoding="csv">6,0</data></layer>
</map>
)";
    tiled::Warnings warnings;
    const tiled::TiledMap map = tiled::readMap(mapPath, warnings);
    const tiled::ImportedRoom imported = tiled::buildRoom(map, dir.path("sheets"), warnings);
    const std::string roomPath = dir.path("room.json");
    tiled::writeRoom(imported, roomPath);
    const std::string command = "QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing '" + mapPath + "' '" +
                                dir.path("tiled.png") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::optional<Pixels> tiledPicture = tiled::loadPixels(dir.path("tiled.png"));
    ASSERT_TRUE(tiledPicture.has_value());
    const Pixels drawn = drawRoomFile(roomPath, 32, 16);
    int compared = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t* expected = tiledPicture->at(x, y);
            const std::uint8_t* actual = drawn.at(x, y);
            if (expected[3] == 0) continue;
            ++compared;
            for (int channel = 0; channel < 3; ++channel) {
                ASSERT_NEAR(actual[channel], expected[channel], 1) << "(" << x << ", " << y << ") channel " << channel;
            }
        }
    }
    EXPECT_GT(compared, 0);
    // Beside it, the floor alone as Tiled draws it.
    const Pixels floorTiled = tiled::cut(*tiledPicture, 16, 0, 16, 16);
    EXPECT_EQ(compare(floorTiled, tiled::cut(drawn, 16, 0, 16, 16)).pixels, 0);
}

// Objects made from templates (.tx and .tj, in maps of both formats) import as the same map with
// its templates detached by Tiled itself: the same room, doors and all, drawn as Tiled draws the
// detached map (tmxrasterizer 1.8 draws a template's tile object as a rectangle, unlike the editor).
TEST(TiledTemplates, ImportAsTheMapTiledDetachesThemInto) {
    for (const char* name : {"templates.tmx", "templates.tmj"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string source = fs::absolute(kFixtures + name).string();
        const bool tmx = fs::path(name).extension() == ".tmx";
        const std::string detached = dir.path(std::string("detached") + (tmx ? ".tmx" : ".tmj"));
        const std::string command = "QT_QPA_PLATFORM=offscreen tiled --detach-templates --export-map " +
                                    std::string(tmx ? "tmx" : "json") + " '" + source + "' '" + detached +
                                    "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<std::string> texts;
        for (const std::string& mapPath : {source, detached}) {
            tiled::Warnings warnings;
            const tiled::ImportedRoom imported =
                tiled::buildRoom(tiled::readMap(mapPath, warnings), dir.path("sheets"), warnings);
            for (const Finding& warning : warnings.list) {
                EXPECT_EQ(warning.message.find("objects other than tiles"), std::string::npos) << warning.message;
            }
            EXPECT_EQ(imported.exitMask & (1 | 2 | 8), 1 | 2 | 8)
                << "the doors of the sign, its override and the rectangle";
            texts.push_back(imported.text);
        }
        EXPECT_EQ(texts[0], texts[1]);
        expectDrawnAsTiledDrawsIt(detached, {"doors"});
    }
}

}  // namespace

namespace {

std::vector<std::string> shippedRooms() {
    std::vector<std::string> rooms;
    for (const auto& entry : fs::recursive_directory_iterator("assets/mapData/maps")) {
        if (entry.path().extension() != ".json" || entry.path().filename() == "config.json") continue;
        rooms.push_back(entry.path().string());
    }
    std::sort(rooms.begin(), rooms.end());
    return rooms;
}

class TiledRoundTrip : public ::testing::TestWithParam<tiled::MapFormat> {};

}  // namespace

namespace tiled {
// Names the format in test listings; found by argument-dependent lookup, so it lives beside the type.
void PrintTo(MapFormat format, std::ostream* out) { *out << (format == MapFormat::Tmx ? "TMX" : "TMJ"); }
}  // namespace tiled

namespace {

TEST_P(TiledRoundTrip, EveryShippedRoomComesBackShowingItsPixelsAndTiledDrawsItsFirstCells) {
    const std::vector<std::string> rooms = shippedRooms();
    ASSERT_GT(rooms.size(), 100u);
    TempDir dir;
    const char* extension = GetParam() == tiled::MapFormat::Tmx ? ".tmx" : ".tmj";
    const RoomOrigin origin{DungeonSeed{5}, 3, 2};
    for (const std::string& roomPath : rooms) {
        const std::string stem = fs::path(roomPath).stem().string();
        const std::string mapPath = dir.path(stem + extension);
        tiled::Warnings warnings;
        tiled::writeExport(tiled::exportRoom(roomPath, mapPath, GetParam(), warnings));
        EXPECT_TRUE(warnings.list.empty()) << roomPath << ": " << warnings.list.front().message;
        const tiled::TiledMap map = tiled::readMap(mapPath, warnings);
        const tiled::ImportedRoom imported = tiled::buildRoom(map, dir.path("sheets"), warnings);
        const std::string backPath = dir.path(stem + ".json");
        tiled::writeRoom(imported, backPath);
        const RoomTiles original = readRoomTiles(roomPath);
        expectSameRoom(roomPath, original, readRoomTiles(backPath));
        EXPECT_TRUE(imported.sheets.empty()) << roomPath << ": the room's own sheets are used as they are";
        // The import leaves the plain default tiles out; the cells a seed draws stay where they were.
        const RoomPicture shipped = drawRoomPicture(roomPath, origin);
        const RoomPicture back = drawRoomPicture(backPath, origin);
        ASSERT_TRUE(shipped.loaded && back.loaded) << roomPath;
        EXPECT_TRUE(shipped.image == back.image) << roomPath << ": the imported room shows other pixels for seed 5";

        const int width = original.width * original.tileWidth;
        const int height = original.height * original.tileHeight;
        const Pixels whole = rasterise(mapPath, dir.path(stem + ".png"));
        ASSERT_EQ(whole.width, width) << roomPath;
        ASSERT_EQ(whole.height, height) << roomPath;
        const Difference difference = compare(whole, drawRoomFile(roomPath, width, height, true));
        if (std::getenv("TILED_TEST_KEEP") != nullptr && GetParam() == tiled::MapFormat::Tmx) {
            // For the README: Tiled's picture beside the game's drawing of the room imported back.
            tiled::savePixels(whole, "/tmp/oracle-" + stem + "-tiled.png");
            tiled::savePixels(drawRoomFile(backPath, width, height), "/tmp/oracle-" + stem + "-game.png");
        }
        EXPECT_LE(difference.largest, 1) << roomPath << ": " << difference.pixels << " pixels differ, by up to "
                                         << difference.largest << ", the first at (" << difference.firstX << ", "
                                         << difference.firstY << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TiledRoundTrip, ::testing::Values(tiled::MapFormat::Tmx, tiled::MapFormat::Tmj),
                         [](const ::testing::TestParamInfo<tiled::MapFormat>& info) {
                             return std::string(info.param == tiled::MapFormat::Tmx ? "Tmx" : "Tmj");
                         });

}  // namespace
