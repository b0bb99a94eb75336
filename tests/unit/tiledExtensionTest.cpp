// The "Cairnholt room" format of the Tiled extension, run by Tiled's own command line with a
// configuration folder of the test's own: a room exported by cairnholt_tiled and saved by the
// extension is the room cairnholt_tiled import writes, a room opened by the extension is the map
// cairnholt_tiled export writes, and a map that needs new sheets is refused with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/roomTiles.h"
#include "support/testSupport.h"
#include "tiled/exporter.h"
#include "tiled/fileWrite.h"
#include "tiled/importer.h"
#include "tiled/pixels.h"
#include "tiled/tiledMap.h"

namespace fs = std::filesystem;

namespace {

const std::string kExtension = "tiled/extensions/cairnholt-room.js";

// Tiled that loads only the extension of this tree, from a configuration folder in `dir`.
class TiledCommandLine {
public:
    explicit TiledCommandLine(const TempDir& dir) : dir(dir) {
        fs::create_directories(dir.path("config/tiled/extensions"));
        fs::create_directories(dir.path("runtime"));
        fs::permissions(dir.path("runtime"), fs::perms::owner_all);
        fs::copy_file(kExtension, dir.path("config/tiled/extensions/cairnholt-room.js"));
    }

    // `tiled --export-map [format] source target`; its exit status, and what it printed in `log`.
    int exportMap(const std::string& format, const std::string& source, const std::string& target) {
        const std::string logPath = dir.path("tiled.log");
        const std::string command = "env XDG_CONFIG_HOME='" + dir.path("config") + "' XDG_RUNTIME_DIR='" +
                                    dir.path("runtime") + "' QT_QPA_PLATFORM=offscreen tiled --export-map " + format +
                                    " '" + source + "' '" + target + "' >'" + logPath + "' 2>&1";
        const int status = std::system(command.c_str());
        log = readText(logPath);
        return status;
    }

    std::string log;

private:
    const TempDir& dir;
};

bool tiledInstalled() { return std::system("command -v tiled >/dev/null 2>&1") == 0; }

// The room cairnholt_tiled import writes for a map, and whether it needed new sheets.
std::string importedRoom(const std::string& mapPath, const TempDir& dir, bool& newSheets) {
    tiled::Warnings warnings;
    const tiled::TiledMap map = tiled::readMap(mapPath, warnings);
    const tiled::ImportedRoom imported = tiled::buildRoom(map, dir.path("sheets"), warnings);
    newSheets = !imported.sheets.empty();
    const std::string roomPath = dir.path(fs::path(mapPath).stem().string() + ".imported.json");
    tiled::writeRoom(imported, roomPath);
    return roomPath;
}

std::string exportedMap(const std::string& roomPath, const std::string& mapPath, tiled::MapFormat format) {
    tiled::Warnings warnings;
    tiled::writeExport(tiled::exportRoom(roomPath, mapPath, format, warnings));
    return mapPath;
}

class TiledExtension : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tiledInstalled()) GTEST_SKIP() << "Tiled is not installed";
    }
};

// What a TMX map tells an author beyond its pixels: its layers' names, and the tilesets whose tile
// carries "exit" (each with that exit), from the map and from the .tsx files it names.
std::vector<std::string> authorsView(const std::string& mapPath) {
    std::vector<std::string> seen;
    const std::string map = readText(mapPath);
    const std::regex layer("<layer id=\"[0-9]+\" name=\"([^\"]*)\"");
    for (auto found = std::sregex_iterator(map.begin(), map.end(), layer); found != std::sregex_iterator(); ++found)
        seen.push_back("layer " + (*found)[1].str());
    std::vector<std::string> tilesets;
    const std::regex external("<tileset firstgid=\"[0-9]+\" source=\"([^\"]*)\"");
    for (auto found = std::sregex_iterator(map.begin(), map.end(), external); found != std::sregex_iterator(); ++found)
        tilesets.push_back(readText((fs::path(mapPath).parent_path() / (*found)[1].str()).string()));
    const std::regex embedded("<tileset [^>]*name=[^]*?</tileset>");
    for (auto found = std::sregex_iterator(map.begin(), map.end(), embedded); found != std::sregex_iterator(); ++found)
        tilesets.push_back(found->str());
    const std::regex named("name=\"([^\"]*)\"");
    const std::regex exit("name=\"exit\" type=\"int\" value=\"([0-3])\"");
    std::vector<std::string> doors;
    for (const std::string& tileset : tilesets) {
        std::smatch name, door;
        if (std::regex_search(tileset, name, named) && std::regex_search(tileset, door, exit))
            doors.push_back("door tileset " + name[1].str() + " exit " + door[1].str());
    }
    std::sort(doors.begin(), doors.end());
    seen.insert(seen.end(), doors.begin(), doors.end());
    return seen;
}

// A room drawn whole on its tile, doors on every side, a catalogue room and an end room.
const std::vector<std::string> kRooms = {
    "assets/mapData/maps/Error.json",
    "assets/mapData/maps/basicDongeon/startRoom/StartLeft.json",
    "assets/mapData/maps/basicDungeon/middle/Hall_RL.json",
    "assets/mapData/maps/basicDungeon/end/Vault_RD.json",
};

TEST_F(TiledExtension, SavesOurExportOfARoomAsOurImportWritesIt) {
    TempDir dir;
    TiledCommandLine tiledTool(dir);
    for (const std::string& roomPath : kRooms) {
        for (const tiled::MapFormat format : {tiled::MapFormat::Tmx, tiled::MapFormat::Tmj}) {
            const std::string stem = fs::path(roomPath).stem().string();
            SCOPED_TRACE(roomPath + (format == tiled::MapFormat::Tmx ? " (TMX)" : " (TMJ)"));
            const std::string mapPath =
                exportedMap(roomPath, dir.path(stem + (format == tiled::MapFormat::Tmx ? ".tmx" : ".tmj")), format);
            const std::string savedPath = dir.path(stem + ".saved.json");
            ASSERT_EQ(tiledTool.exportMap("cairnholt", mapPath, savedPath), 0) << tiledTool.log;
            bool newSheets = false;
            EXPECT_EQ(readText(savedPath), readText(importedRoom(mapPath, dir, newSheets)));
            EXPECT_FALSE(newSheets);
            expectSameRoom(roomPath, readRoomTiles(roomPath), readRoomTiles(savedPath));
        }
    }
}

TEST_F(TiledExtension, OpensARoomAsOurExportDoes) {
    TempDir dir;
    TiledCommandLine tiledTool(dir);
    for (const std::string& roomPath : kRooms) {
        SCOPED_TRACE(roomPath);
        const std::string stem = fs::path(roomPath).stem().string();
        // Opened by the extension and written by Tiled itself: cairnholt_tiled takes it back as the
        // room it was, with the room's own sheets, and Tiled draws it as it draws our export.
        const std::string openedPath = dir.path(stem + ".opened.tmx");
        ASSERT_EQ(tiledTool.exportMap("tmx", fs::absolute(roomPath).string(), openedPath), 0) << tiledTool.log;
        bool newSheets = true;
        expectSameRoom(roomPath, readRoomTiles(roomPath), readRoomTiles(importedRoom(openedPath, dir, newSheets)));
        EXPECT_FALSE(newSheets);
        const std::string exportedPath = exportedMap(roomPath, dir.path(stem + ".tmx"), tiled::MapFormat::Tmx);
        const auto picture = [&](const std::string& mapPath) {
            const std::string png = mapPath + ".png";
            const std::string command = "QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing '" + mapPath + "' '" +
                                        png + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
            return tiled::loadPixels(png);
        };
        const std::optional<tiled::Pixels> opened = picture(openedPath);
        const std::optional<tiled::Pixels> exported = picture(exportedPath);
        ASSERT_TRUE(opened && exported);
        EXPECT_TRUE(*opened == *exported) << "Tiled draws the opened room unlike our export";
        EXPECT_EQ(authorsView(openedPath), authorsView(exportedPath));
        // Opened and saved again by the extension: the room as cairnholt_tiled import writes it.
        const std::string savedPath = dir.path(stem + ".saved.json");
        ASSERT_EQ(tiledTool.exportMap("cairnholt", fs::absolute(roomPath).string(), savedPath), 0) << tiledTool.log;
        EXPECT_EQ(readText(savedPath), readText(importedRoom(exportedPath, dir, newSheets)));
    }
}

// A small map on a shipped sheet of eight cells, with what a case adds.
struct MapCase {
    const char* name;
    const char* tilesetProperties;  // inside <tileset>
    const char* layerAttributes;    // of the tile layer
    const char* cells;              // two global tile ids, CSV
    const char* moreLayers;         // after the tile layer
    const char* message;            // what the refusal says; null: saved as our import writes it
};

std::string mapText(const MapCase& c) {
    const std::string sheet = fs::absolute("assets/mapData/assets/floor/Flagstone.png").string();
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" "
               "height=\"1\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\" nextlayerid=\"4\" "
               "nextobjectid=\"4\">\n"
               " <tileset firstgid=\"1\" name=\"Flagstone\" tilewidth=\"32\" tileheight=\"32\" "
               "tilecount=\"8\" columns=\"4\">\n") +
           c.tilesetProperties + "  <image source=\"" + sheet + "\" width=\"128\" height=\"64\"/>\n </tileset>\n" +
           " <layer id=\"1\" name=\"floor\" width=\"2\" height=\"1\"" + c.layerAttributes + ">\n" +
           "  <data encoding=\"csv\">" + c.cells + "</data>\n </layer>\n" + c.moreLayers + "</map>\n";
}

constexpr const char* kVariants =
    "  <properties><property name=\"variants\" type=\"bool\" value=\"true\"/></properties>\n";
// Tile 2 opens to the right, with the project's Exit type as Tiled writes it.
constexpr const char* kVariantsWithDoorTile =
    "  <properties><property name=\"variants\" type=\"bool\" value=\"true\"/></properties>\n"
    "  <tile id=\"2\"><properties><property name=\"exit\" type=\"int\" propertytype=\"Exit\" "
    "value=\"1\"/></properties></tile>\n";
constexpr const char* kDoorObjects =
    " <objectgroup id=\"2\" name=\"doors\" visible=\"0\">\n"
    "  <object id=\"1\" x=\"0\" y=\"0\" width=\"32\" height=\"32\"><properties>"
    "<property name=\"exit\" type=\"int\" value=\"0\"/></properties></object>\n"
    "  <object id=\"2\" x=\"0\" y=\"0\" width=\"32\" height=\"32\"><properties>"
    "<property name=\"exit\" type=\"int\" value=\"3\"/></properties></object>\n"
    " </objectgroup>\n";
constexpr const char* kDoorObject =
    " <objectgroup id=\"2\" name=\"doors\">\n"
    "  <object id=\"1\" x=\"0\" y=\"0\" width=\"32\" height=\"32\"><properties>"
    "<property name=\"exit\" type=\"int\" value=\"3\"/></properties></object>\n"
    " </objectgroup>\n";

TEST_F(TiledExtension, SavesPaintedMapsAsOurImportOrRefusesWhatNeedsNewSheets) {
    const MapCase cases[] = {
        {"painted door tile", kVariantsWithDoorTile, "", "1,3", "", nullptr},
        {"door object", kVariants, "", "1,1", kDoorObject, nullptr},
        {"hidden layer left out", kVariants, " visible=\"0\"", "1,1", "", nullptr},
        {"flipped tile", kVariants, "", "2147483649,1", "", "is flipped or rotated"},
        {"translucent layer", kVariants, " opacity=\"0.5\"", "1,1", "", "has an opacity of 0.5"},
        {"tinted layer", kVariants, " tintcolor=\"#ff4080\"", "1,1", "", "has a tint colour"},
        {"offset layer", kVariants, " offsetx=\"4\"", "1,1", "", "is offset"},
        {"one cell of a sheet", "", "", "1,2", "", "which is not marked \"variants\""},
        {"two doors on one cell", kVariants, "", "1,1", kDoorObjects, "is marked as door 0 and as door 3"},
        {"image layer", kVariants, "", "1,1",
         " <imagelayer id=\"3\" name=\"sky\"><image source=\"sky.png\" width=\"8\" height=\"8\"/></imagelayer>\n",
         "is an image layer"},
    };
    TempDir dir;
    TiledCommandLine tiledTool(dir);
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mapPath = dir.write(std::string(c.name) + ".tmx", mapText(c));
        const std::string roomPath = dir.write(std::string(c.name) + ".json", "an earlier room\n");
        const int status = tiledTool.exportMap("cairnholt", mapPath, roomPath);
        if (c.message == nullptr) {
            ASSERT_EQ(status, 0) << tiledTool.log;
            bool newSheets = true;
            EXPECT_EQ(readText(roomPath), readText(importedRoom(mapPath, dir, newSheets)));
            EXPECT_FALSE(newSheets);
            continue;
        }
        EXPECT_NE(status, 0);
        EXPECT_NE(tiledTool.log.find(c.message), std::string::npos) << tiledTool.log;
        EXPECT_EQ(readText(roomPath), "an earlier room\n") << "a refused map leaves the room file as it was";
    }
    // A room that cannot be written is reported, and no folder is made for it.
    const std::string mapPath = dir.write("plain.tmx", mapText(cases[1]));
    EXPECT_NE(tiledTool.exportMap("cairnholt", mapPath, dir.path("missing/room.json")), 0);
    EXPECT_NE(tiledTool.log.find("cannot be written"), std::string::npos) << tiledTool.log;
    EXPECT_FALSE(fs::exists(dir.path("missing")));
}

TEST_F(TiledExtension, RefusesToOpenARoomTheGameCannotLoad) {
    struct Case {
        const char* room;
        const char* message;
    };
    const Case cases[] = {
        {R"({"size": ["20", 15], "sizeTile": [32, 32], "defaultTexture": "x.png"})", "\"size\"[0] must be a number"},
        {R"({"size": [20, 15], "sizeTile": [32, 0], "defaultTexture": "x.png"})", "\"sizeTile\"[1] is 0"},
        {R"({"size": [2, 1], "sizeTile": [32, 32], "defaultTexture": "x.png", "rows": [[{"tile": 0}]]})",
         "\"sprites\" of the tile at column 0, row 0 must be a list of paths"},
        {"{\"size\": [2, 1],", "the game cannot load this room"},
    };
    TempDir dir;
    TiledCommandLine tiledTool(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        const std::string roomPath = dir.write("room.json", c.room);
        EXPECT_NE(tiledTool.exportMap("tmx", roomPath, dir.path("room.tmx")), 0);
        EXPECT_NE(tiledTool.log.find(c.message), std::string::npos) << tiledTool.log;
        EXPECT_FALSE(fs::exists(dir.path("room.tmx")));
    }
}

}  // namespace
