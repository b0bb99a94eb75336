// The "Cairnholt room" format of the Tiled extension, run by Tiled's own command line with a
// configuration folder of the test's own: a room exported by cairnholt_tiled and saved by the
// extension is the room cairnholt_tiled import writes, a room opened by the extension is the map
// cairnholt_tiled export writes, a shipped room saved without an edit shows the pixels it showed,
// and a map that needs new sheets is refused with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/dungeonPicture.h"
#include "check/roomPicture.h"
#include "core/dataPaths.h"
#include "support/roomTiles.h"
#include "support/testSupport.h"
#include "support/tiledToolRun.h"
#include "tiled/exporter.h"
#include "tiled/fileWrite.h"
#include "tiled/importer.h"
#include "tiled/pixels.h"
#include "tiled/tiledMap.h"
#include "tilemap/buildBudget.h"
#include "tilemap/mapFile.h"
#include "tilemap/sheetStore.h"

namespace fs = std::filesystem;

namespace {

const std::string kExtension = "tiled/extensions/cairnholt-room.js";

// Tiled that loads only the extension of this tree, with a home and XDG folders in `dir`. A run
// that hangs is stopped after a minute, and fails.
class TiledCommandLine {
public:
    explicit TiledCommandLine(const TempDir& dir) : dir(dir) {
        fs::create_directories(dir.path("config/tiled/extensions"));
        for (const char* folder : {"home", "data", "cache", "runtime"}) fs::create_directories(dir.path(folder));
        fs::permissions(dir.path("runtime"), fs::perms::owner_all);
        fs::copy_file(kExtension, dir.path("config/tiled/extensions/cairnholt-room.js"));
    }

    // `tiled --export-map [format] source target`; its exit status, and what it printed in `log`.
    int exportMap(const std::string& format, const std::string& source, const std::string& target) {
        const std::string logPath = dir.path("tiled.log");
        const std::string command =
            exportCommand(format) + " '" + source + "' '" + target + "' >'" + logPath + "' 2>&1";
        const int status = std::system(command.c_str());
        log = readText(logPath);
        return status;
    }

    // The same for many maps, a few Tiled processes at once (one process exports one map). What
    // each run printed is in `failures`, for every run that failed or wrote no target.
    void exportMaps(const std::string& format, const std::vector<std::pair<std::string, std::string>>& pairs) {
        std::string list;
        for (const auto& [source, target] : pairs) list += source + '\0' + target + '\0';
        const std::string listPath = dir.write("exports.list", list);
        const std::string script =
            dir.write("export.sh", exportCommand(format) + " \"$1\" \"$2\" >\"$2.log\" 2>&1; echo $? >\"$2.status\"\n");
        const std::string command = "xargs -0 -n 2 -P 8 sh '" + script + "' <'" + listPath + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        failures.clear();
        for (const auto& [source, target] : pairs) {
            const std::string status = readText(target + ".status");
            if (status != "0\n" || !fs::exists(target)) failures += source + ": " + readText(target + ".log") + "\n";
            fs::remove(target + ".status");
            fs::remove(target + ".log");
        }
    }

    std::string log;
    std::string failures;

private:
    std::string exportCommand(const std::string& format) const {
        return "env HOME='" + dir.path("home") + "' XDG_CONFIG_HOME='" + dir.path("config") + "' XDG_DATA_HOME='" +
               dir.path("data") + "' XDG_CACHE_HOME='" + dir.path("cache") + "' XDG_RUNTIME_DIR='" +
               dir.path("runtime") + "' QT_QPA_PLATFORM=offscreen timeout 60 tiled --export-map " + format;
    }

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

// Pixels that differ between two pictures; every pixel when their sizes differ.
std::uint64_t differingPixels(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height) {
        return std::max<std::uint64_t>(std::uint64_t(a.width) * a.height, std::uint64_t(b.width) * b.height);
    }
    std::uint64_t differing = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) differing += std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0;
    return differing;
}

// Works in `folder` while it lives, as the games do in their data root.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : previous(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(previous); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path previous;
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

// An author opens a shipped room in Tiled and saves it without an edit: the save leaves the default
// tiles out, and the game must still draw every cell as before. Every shipped room goes through
// Tiled into a copy of the data; each room's picture (at a cell away from the grid's corner, so that
// a draw tied to the file's text rather than the tile's place shows) and the dungeon of both
// configurations for a seed, drawn from the copy, are the shipped ones pixel for pixel.
TEST_F(TiledExtension, KeepsEveryShippedRoomsPicturesThroughASaveWithoutAnEdit) {
    TempDir dir;
    TiledCommandLine tiledTool(dir);
    const std::string saved = dir.path("saved");
    fs::create_directories(saved);
    fs::copy("assets", saved + "/assets", fs::copy_options::recursive);
    std::vector<std::string> rooms;
    for (const auto& entry : fs::recursive_directory_iterator("assets/mapData/maps")) {
        const fs::path& path = entry.path();
        if (entry.is_regular_file() && path.extension() == ".json" && path.filename() != "config.json")
            rooms.push_back(path.generic_string());
    }
    std::sort(rooms.begin(), rooms.end());
    ASSERT_GT(rooms.size(), 100u);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& room : rooms) {
        fs::remove(saved + "/" + room);  // only Tiled's save takes its place
        pairs.emplace_back(fs::absolute(room).string(), saved + "/" + room);
    }
    tiledTool.exportMaps("cairnholt", pairs);
    ASSERT_EQ(tiledTool.failures, "");
    int rewritten = 0;
    for (const std::string& room : rooms) rewritten += readText(room) != readText(saved + "/" + room);
    EXPECT_GT(rewritten, 0) << "the saves write the rooms as shipped, so they show nothing here";

    // A saved room names its sheets from the copy's data root, as the game reads them there: each
    // is drawn from its own data root.
    const RoomOrigin origin{DungeonSeed{5}, 3, 2};
    for (const std::string& room : rooms) {
        SCOPED_TRACE(room);
        const RoomPicture before = drawRoomPicture(room, origin);
        const RoomPicture after = [&] {
            const InFolder inCopy(saved);
            return drawRoomPicture(room, origin);
        }();
        ASSERT_TRUE(before.loaded && after.loaded);
        EXPECT_EQ(differingPixels(before.image, after.image), 0u);
    }
    for (const char* config : {kMainConfigPath, kFixedConfigPath}) {
        SCOPED_TRACE(config);
        const DungeonPicture before = drawDungeonPicture(config, DungeonSeed{5});
        const DungeonPicture after = [&] {
            const InFolder inCopy(saved);
            return drawDungeonPicture(config, DungeonSeed{5});
        }();
        ASSERT_EQ(before.failure, "");
        ASSERT_EQ(after.failure, "");
        EXPECT_EQ(differingPixels(before.image, after.image), 0u);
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

// --- The game's budgets, held by the extension and by cairnholt_tiled alike ---

// The extension's block of limits as the game's headers set them today.
std::string limitsBlock() {
    std::ostringstream block;
    const auto line = [&](const char* name, auto value) { block << "    var " << name << " = " << value << ";\n"; };
    line("kMaxMapSide", mapFile::kMaxMapSide);
    line("kMaxTileSide", mapFile::kMaxTileSide);
    line("kMaxTileLayers", mapFile::kMaxTileLayers);
    line("kMaxRowEntries", mapFile::kMaxRowEntries);
    line("kMaxRoomFileBytes", mapFile::kMaxRoomFileBytes);
    line("kMaxRoomLayers", kMaxRoomLayers);
    line("kMaxDungeonTextures", kMaxDungeonTextures);
    line("kMaxSheetFileBytes", kMaxSheetFileBytes);
    line("kMaxSheetPixels", kMaxSheetPixels);
    line("kMaxDecodedSheetPixels", kMaxDecodedSheetPixels);
    return block.str();
}

TEST(TiledExtensionLimits, AreTheGamesOwn) {
    const std::string script = readText(kExtension);
    const std::string begin = "// BEGIN GENERATED LIMITS\n";
    const std::size_t from = script.find(begin);
    const std::size_t to = script.find("    // END GENERATED LIMITS");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << "no block of limits";
    EXPECT_EQ(script.substr(from + begin.size(), to - from - begin.size()), limitsBlock())
        << "the extension's limits differ from the game's: put this block between the markers of " << kExtension
        << ":\n"
        << limitsBlock();
}

constexpr const char* kMissingSheet = "assets/mapData/assets/default/Missing.png";

// A room of 1 x 1 tiles of 32 x 32 pixels whose default tile shows `sheet`.
std::string oneSheetRoom(const std::string& sheet) {
    return R"({"size": [1, 1], "sizeTile": [32, 32], "defaultTexture": ")" + sheet + R"(", "rows": [[]]})";
}

// The start of a PNG file: its signature and a header declaring width x height (checksum unset).
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    const auto big = [&](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
    };
    big(13);
    bytes += "IHDR";
    big(width);
    big(height);
    bytes += std::string("\x08\x06\x00\x00\x00", 5);
    big(0);
    return bytes + std::string(64, '\0');
}

// A file of `bytes` zero bytes after `start`, taking no room on the disk.
std::string sparseFile(const TempDir& dir, const std::string& name, const std::string& start, std::uintmax_t bytes) {
    const std::string path = dir.write(name, start);
    fs::resize_file(path, bytes);
    return path;
}

// A hostile room file and what becomes of it: refused by both with `refusal`, or opened by both
// with a warning naming the sheet `hostile` and the missing image in its place (and `shown`, a
// sheet within the budgets, where one is given).
struct HostileRoom {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // writes the room and what it names; its path
    const char* refusal;
    const char* hostile;  // part of the sheet's path, which the map must not name
    const char* shown;
    const char* reason;  // why the extension does not decode the sheet, as the game says it
    // Whether cairnholt_tiled export is held to the row too: it still takes minutes over 65,536
    // missing sheets, and loads a room past a room's layers.
    bool tool = true;
};

TEST_F(TiledExtension, OpensHostileRoomsWithinTheGamesBudgets) {
    const HostileRoom cases[] = {
        {"a sheet that is a FIFO",
         [](const TempDir& dir) {
             EXPECT_EQ(mkfifo(dir.path("fifo.png").c_str(), 0600), 0);
             return dir.write("room.json", oneSheetRoom(dir.path("fifo.png")));
         },
         nullptr, "fifo.png", nullptr, "is a FIFO"},
        {"a sheet declaring 30000 x 30000 pixels",
         [](const TempDir& dir) {
             dir.write("bomb.png", pngHeader(30000, 30000));
             return dir.write("room.json", oneSheetRoom(dir.path("bomb.png")));
         },
         nullptr, "bomb.png", nullptr, "declares 900000000 pixels, more than the 16777216 a sheet may hold"},
        {"a sheet past a sheet's bytes",
         [](const TempDir& dir) {
             sparseFile(dir, "long.png", pngHeader(32, 32), kMaxSheetFileBytes + 1);
             return dir.write("room.json", oneSheetRoom(dir.path("long.png")));
         },
         nullptr, "long.png", nullptr, "more than the 67108864 bytes a sheet may hold"},
        {"a sheet past the pixels left to decode",
         [](const TempDir& dir) {
             // A whole sheet's pixels decoded, then one declaring more than the rest of the budget.
             Image full = GenImageColor(4096, 4096, RED);
             ExportImage(full, dir.path("full.png").c_str());
             UnloadImage(full);
             dir.write("over.png", pngHeader(4096, 4096));
             return dir.write("room.json", R"({"size": [2, 1], "sizeTile": [4096, 4096], "defaultTexture": ")" +
                                               dir.path("full.png") + R"(", "rows": [[{"tile": 1, "sprites": [")" +
                                               dir.path("over.png") + R"("]}]]})");
         },
         nullptr, "over.png", "full.png", "would pass the dungeon's budget of decoded sheet pixels"},
        {"65,536 missing sheets",
         [](const TempDir& dir) {
             std::string rows;
             for (int row = 0; row < 256; ++row) {
                 rows += row == 0 ? "[" : ", [";
                 for (int column = 0; column < 256; ++column) {
                     rows += (column == 0 ? "" : ", ") + std::string(R"({"tile": )") + std::to_string(column) +
                             R"(, "sprites": ["gone/)" + std::to_string(row * 256 + column) + R"(.png"]})";
                 }
                 rows += "]";
             }
             return dir.write("room.json", R"({"size": [256, 256], "sizeTile": [1, 1], "defaultTexture": "x.png", )"
                                           R"("rows": [)" +
                                               rows + "]}");
         },
         nullptr, "gone/", nullptr, "65526 more sheets cannot be read", false},
        {"more layer pictures than a dungeon may show",
         [](const TempDir& dir) {
             const std::string tiny = readText(kMissingSheet);
             std::string entries;
             for (std::size_t at = 0; at <= kMaxDungeonTextures; ++at) {
                 const std::string sheet = dir.write("many/" + std::to_string(at) + ".png", tiny);
                 entries += (at % 256 == 0 ? "" : ", ") + std::string(R"({"tile": )") + std::to_string(at % 256) +
                            R"(, "sprites": [")" + sheet + R"("]})";
                 if (at % 256 == 255) entries += "], [";
             }
             return dir.write("room.json", R"({"size": [256, 256], "sizeTile": [1, 1], "defaultTexture": ")" +
                                               std::string(kMissingSheet) + R"(", "rows": [[)" + entries + "]]}");
         },
         "layer pictures, more than the 16384 a dungeon may show", nullptr, nullptr, nullptr, false},
        {"more layers than a room may have",
         [](const TempDir& dir) {
             // 65,535 default tiles of one layer and one of two.
             std::string rows =
                 R"([{"tile": 0, "sprites": [")" + std::string(kMissingSheet) + R"(", ")" + kMissingSheet + R"("]}])";
             for (int row = 1; row < 256; ++row) rows += ", []";
             return dir.write("room.json", R"({"size": [256, 256], "sizeTile": [1, 1], "defaultTexture": ")" +
                                               std::string(kMissingSheet) + R"(", "rows": [)" + rows + "]}");
         },
         "more than the 65536 layers", nullptr, nullptr, nullptr, false},
        {"a room file past a room's bytes",
         [](const TempDir& dir) {
             return sparseFile(dir, "room.json", oneSheetRoom(kMissingSheet), mapFile::kMaxRoomFileBytes + 1);
         },
         "more than the 4194304 bytes a room file may hold", nullptr, nullptr, nullptr},
    };
    for (const HostileRoom& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TiledCommandLine tiledTool(dir);
        const std::string roomPath = c.make(dir);
        // Each map with its tilesets in a folder of its own.
        fs::create_directories(dir.path("extension"));
        fs::create_directories(dir.path("tool"));
        std::vector<std::pair<std::string, std::string>> runs;  // the map, then what was printed
        const std::string extensionMap = dir.path("extension/room.tmx");
        const int status = tiledTool.exportMap("tmx", roomPath, extensionMap);
        EXPECT_EQ(status == 0, c.refusal == nullptr) << tiledTool.log;
        if (c.reason != nullptr) {
            EXPECT_NE(tiledTool.log.find(c.reason), std::string::npos) << tiledTool.log;
        }
        runs.emplace_back(extensionMap, tiledTool.log);
        if (c.tool) {
            const std::string toolMap = dir.path("tool/room.tmx");
            const ToolRun run = runTool({"export", roomPath, "--out", toolMap});
            EXPECT_EQ(run.status == 0, c.refusal == nullptr) << run.err;
            runs.emplace_back(toolMap, run.err);
        }
        for (const auto& [mapPath, log] : runs) {
            SCOPED_TRACE(mapPath);
            if (c.refusal != nullptr) {
                EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
                EXPECT_FALSE(fs::exists(mapPath));
                continue;
            }
            // The hostile sheet is named in a warning and shown as the missing image, as the game shows it.
            EXPECT_NE(log.find(c.hostile), std::string::npos) << log;
            EXPECT_NE(log.find("missing image"), std::string::npos) << log;
            std::string files;
            for (const fs::directory_entry& file : fs::directory_iterator(fs::path(mapPath).parent_path())) {
                files += readText(file.path().string());
            }
            std::vector<std::string> images;
            const std::regex source("<image [^>]*source=\"([^\"]*)\"");
            for (auto found = std::sregex_iterator(files.begin(), files.end(), source); found != std::sregex_iterator();
                 ++found) {
                images.push_back((*found)[1].str());
            }
            const auto shows = [&](const std::string& part) {
                return std::any_of(images.begin(), images.end(),
                                   [&](const std::string& image) { return image.find(part) != std::string::npos; });
            };
            EXPECT_FALSE(shows(c.hostile)) << files;
            EXPECT_TRUE(shows("Missing.png")) << files;
            if (c.shown != nullptr) {
                EXPECT_TRUE(shows(c.shown)) << files;
            }
        }
    }
}

// A TMX map of width x height cells of 32 x 32 pixels with `layers` tile layers, whose cell
// (column, row) shows the sheet sheetAt gives: tilesets of one 32 x 32 image each.
std::string layeredMap(int width, int height, int layers, const std::vector<std::string>& sheets,
                       const std::function<int(int, int)>& sheetAt) {
    std::ostringstream map;
    map << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
        << "renderorder=\"right-down\" width=\"" << width << "\" height=\"" << height
        << "\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\" nextlayerid=\"" << layers + 1
        << "\" nextobjectid=\"1\">\n";
    for (std::size_t at = 0; at < sheets.size(); ++at) {
        map << " <tileset firstgid=\"" << at + 1 << "\" name=\"sheet" << at
            << "\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"1\" columns=\"1\"><image source=\"" << sheets[at]
            << "\" width=\"32\" height=\"32\"/></tileset>\n";
    }
    std::string cells;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            cells += std::to_string(sheetAt(column, row) + 1) + (column + 1 < width || row + 1 < height ? "," : "");
        }
        cells += "\n";
    }
    for (int layer = 0; layer < layers; ++layer) {
        map << " <layer id=\"" << layer + 1 << "\" name=\"layer " << layer << "\" width=\"" << width << "\" height=\""
            << height << "\">\n  <data encoding=\"csv\">\n"
            << cells << "</data>\n </layer>\n";
    }
    map << "</map>\n";
    return map.str();
}

// A map whose room the game would refuse, refused by both with `refusal` and nothing written;
// without one, saved by both as the same room.
struct HostileMap {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // writes the map and its sheets; its path
    const char* refusal;
};

TEST_F(TiledExtension, SavesNoRoomTheGameRefuses) {
    const auto missing = [] { return fs::absolute(kMissingSheet).string(); };
    const auto first = [](int, int) { return 0; };
    const HostileMap cases[] = {
        {"16 layers on a tile",
         [&](const TempDir& dir) { return dir.write("map.tmx", layeredMap(2, 1, 16, {missing()}, first)); }, nullptr},
        {"17 layers on a tile",
         [&](const TempDir& dir) { return dir.write("map.tmx", layeredMap(2, 1, 17, {missing()}, first)); },
         "the room would be refused by the game: the tile at column 0, row 0 would have more than the 16 layers a "
         "tile may have"},
        {"256 x 256 tiles of 16 layers",
         [&](const TempDir& dir) { return dir.write("map.tmx", layeredMap(256, 256, 16, {missing()}, first)); },
         "the room would be refused by the game: it would have "},
        {"a room past a room file's bytes",
         [&](const TempDir& dir) {
             // Half the cells name a sheet by a path of some 770 bytes: a room file of some 6 MB.
             const std::string folder =
                 std::string(250, 'a') + "/" + std::string(250, 'b') + "/" + std::string(250, 'c');
             const std::string far = dir.write(folder + "/far.png", readText(kMissingSheet));
             return dir.write("map.tmx", layeredMap(128, 128, 1, {missing(), far}, [](int column, int row) {
                                  return row > 0 && (column + row) % 2 == 1 ? 1 : 0;
                              }));
         },
         "the room would be refused by the game: its file would be "},
    };
    for (const HostileMap& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TiledCommandLine tiledTool(dir);
        const std::string mapPath = c.make(dir);
        const std::string saved = dir.write("saved.json", "an earlier room\n");
        const int status = tiledTool.exportMap("cairnholt", mapPath, saved);
        const ToolRun run = runTool({"import", mapPath, "--out", dir.path("imported.json")});
        if (c.refusal == nullptr) {
            ASSERT_EQ(status, 0) << tiledTool.log;
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(readText(saved), readText(dir.path("imported.json")));
            continue;
        }
        EXPECT_NE(status, 0);
        EXPECT_NE(tiledTool.log.find(c.refusal), std::string::npos) << tiledTool.log;
        EXPECT_EQ(readText(saved), "an earlier room\n") << "a refused map leaves the room file as it was";
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path("imported.json")));
    }
}

TEST_F(TiledExtension, MakesEveryCellOfADoorSheetADoorAndNamesOneWithout) {
    TempDir dir;
    TiledCommandLine tiledTool(dir);
    // Three cells of floor, the middle one under the first of the four cells of a door sheet.
    const std::string floor = dir.sheet("floor/stone.png", 16, 16);
    const std::string gate = dir.sheet("door/gate.png", 32, 32);
    const std::string room = dir.write("room.json", R"({"size": [3, 1], "sizeTile": [16, 16], "defaultTexture": ")" +
                                                        floor + R"(", "rows": [[{"tile": 0, "sprites": [")" + floor +
                                                        R"("]}, {"tile": 1, "sprites": [")" + floor + R"(", ")" + gate +
                                                        R"("], "properties": {"exit": 0}}, {"tile": 2, "sprites": [")" +
                                                        floor + R"("]}]]})");
    const std::string opened = dir.path("opened.tmx");
    ASSERT_EQ(tiledTool.exportMap("tmx", room, opened), 0) << tiledTool.log;
    std::string map = readText(opened);
    const std::regex doorTile(
        "<tile id=\"([0-9]+)\">\\s*<properties>\\s*<property name=\"exit\" type=\"int\" "
        "value=\"0\"/>");
    std::vector<std::string> doorTiles;
    for (auto found = std::sregex_iterator(map.begin(), map.end(), doorTile); found != std::sregex_iterator(); ++found)
        doorTiles.push_back((*found)[1].str());
    EXPECT_EQ(doorTiles, (std::vector<std::string>{"0", "1", "2", "3"})) << map;

    // Tiles 1 to 3 of the door sheet painted over the three cells, the door objects taken away:
    // three doors, as our import finds them.
    map = std::regex_replace(map, std::regex("<object [^]*?</object>"), "");
    std::smatch gateTiles;
    ASSERT_TRUE(std::regex_search(map, gateTiles, std::regex("<tileset firstgid=\"([0-9]+)\" name=\"gate\""))) << map;
    const int gid = std::stoi(gateTiles[1].str());
    map = std::regex_replace(map, std::regex("(<layer id=\"[0-9]+\" name=\"door\"[^>]*>\\s*)<data[^]*?</data>"),
                             "$1<data encoding=\"csv\">\n" + std::to_string(gid + 1) + "," + std::to_string(gid + 2) +
                                 "," + std::to_string(gid + 3) + "\n</data>");
    const std::string painted = dir.write("painted.tmx", map);
    const std::string saved = dir.path("saved.json");
    ASSERT_EQ(tiledTool.exportMap("cairnholt", painted, saved), 0) << tiledTool.log;
    const RoomTiles doors = readRoomTiles(saved);
    ASSERT_EQ(doors.tiles.size(), 3u);
    for (const auto& [place, tile] : doors.tiles) EXPECT_EQ(tile.exit, 0) << "column " << place.second;
    bool newSheets = true;
    EXPECT_EQ(readText(saved), readText(importedRoom(painted, dir, newSheets)));

    // With "exit" taken from tile 2, both name that tile, once.
    const std::string without = dir.write(
        "without.tmx", std::regex_replace(map, std::regex("<tile id=\"2\">\\s*<properties>[^]*?</tile>"), ""));
    ASSERT_EQ(tiledTool.exportMap("cairnholt", without, saved), 0) << tiledTool.log;
    const ToolRun run = runTool({"import", without, "--out", dir.path("imported.json")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string named =
        "tile 2 of tileset \"gate\" has no \"exit\", though other tiles of it do: painted at "
        "column 1, row 0 of layer \"door\", it marks no door";
    for (const std::string& said : {tiledTool.log, run.err}) {
        EXPECT_NE(said.find(named), std::string::npos) << said;
        EXPECT_EQ(said.find(named), said.rfind(named)) << said;
    }
}

// --- The project's commands ---

// The build folder of this test, whose tools the commands run instead of building a release.
std::string thisBuild() { return fs::canonical("/proc/self/exe").parent_path().parent_path().string(); }

struct CommandRun {
    int status = 0;
    std::string out;
    std::string err;  // what Tiled shows in its Issues view
};

// Runs `bash ARGUMENTS` from `folder` as Tiled runs a command of the project (its variables
// replaced), with the tools of `buildDir`.
CommandRun runCommand(const TempDir& dir, const std::string& arguments, const std::string& folder,
                      const std::string& buildDir = thisBuild()) {
    const std::string command = "cd '" + folder + "' && env CAIRNHOLT_BUILD_DIR='" + buildDir + "' bash " + arguments +
                                " >'" + dir.path("out") + "' 2>'" + dir.path("err") + "'";
    CommandRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readText(dir.path("out"));
    run.err = readText(dir.path("err"));
    return run;
}

// The project's command of this name, its arguments with Tiled's variables replaced.
std::string projectCommand(const std::string& name, const std::string& mapFile = "") {
    const std::string projectPath = fs::absolute("assets/mapData").string();
    const nlohmann::json project = nlohmann::json::parse(readText("assets/mapData/cairnholt.tiled-project"));
    for (const nlohmann::json& command : project["commands"]) {
        if (command["name"] != name) continue;
        EXPECT_EQ(command["command"], "bash");
        EXPECT_EQ(command["workingDirectory"], "%projectpath/../..");
        std::string arguments = command["arguments"].get<std::string>();
        arguments = std::regex_replace(arguments, std::regex("%projectpath"), projectPath);
        return std::regex_replace(arguments, std::regex("%mapfile"), "\"" + mapFile + "\"");
    }
    ADD_FAILURE() << "the project has no command \"" << name << "\"";
    return "";
}

// Every line of `text` is a finding that Tiled can take to its file; their number.
std::size_t findingLines(const std::string& text) {
    std::istringstream lines(text);
    std::size_t count = 0;
    const std::regex finding("[^:]+:[0-9]+:[0-9]+: (error|warning): .+");
    for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(std::regex_match(line, finding)) << line;
    return count;
}

TEST(TiledProjectCommands, PrintOnlyFindingsWhereTiledShowsIssues) {
    const std::string root = fs::current_path().string();
    {
        SCOPED_TRACE("Check rooms on the shipped data: no issue at all");
        TempDir dir;
        const CommandRun run = runCommand(dir, projectCommand("Check rooms"), root);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("[CHECK] assets/mapData/maps/basicDungeon/config.json"), std::string::npos) << run.out;
    }
    {
        SCOPED_TRACE("the checker's findings: each an issue, its tables on the Console");
        TempDir dir;
        const CommandRun run =
            runCommand(dir, root + "/scripts/tiledCommand check tests/fixtures/check/config_shortExits.json", root);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(findingLines(run.err), 4u) << run.err;
        EXPECT_NE(run.err.find("tests/fixtures/check/config_shortExits.json:5:58: error: "), std::string::npos);
        EXPECT_NE(run.out.find("doors  mask"), std::string::npos) << run.out;
    }
    {
        SCOPED_TRACE("Import into Cairnholt: a map refused, and one imported");
        TempDir dir;
        const std::string sheet = fs::absolute(kMissingSheet).string();
        const std::string refused =
            dir.write("seventeen.tmx", layeredMap(2, 1, 17, {sheet}, [](int, int) { return 0; }));
        CommandRun run = runCommand(dir, projectCommand("Import into Cairnholt", refused), root);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(findingLines(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find(refused + ":"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("more than the 16 layers a tile may have"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path("seventeen.json")));

        const std::string plain = dir.write("plain.tmx", layeredMap(2, 1, 1, {sheet}, [](int, int) { return 0; }));
        run = runCommand(dir, projectCommand("Import into Cairnholt", plain), root);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("imported "), std::string::npos) << run.out;
        EXPECT_TRUE(fs::exists(dir.path("plain.json")));
    }
    {
        SCOPED_TRACE("a build that fails: one issue, naming its log");
        TempDir dir;
        fs::create_directories(dir.path("unconfigured"));
        const CommandRun run = runCommand(dir, projectCommand("Check rooms"), root, dir.path("unconfigured"));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(findingLines(run.err), 1u) << run.err;
        EXPECT_NE(
            run.err.find(dir.path("unconfigured/tiledCommand.log") + ":1:1: error: building cairnholt_check failed"),
            std::string::npos)
            << run.err;
    }
}

}  // namespace
