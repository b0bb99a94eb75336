// cairnholt_tiled export: which files it may write (a map it wrote, never the author's own unless
// forced), where it writes by default, the tileset files it shares, and what the map says to an
// author painting in Tiled (door tiles, layer names).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/finding.h"
#include "support/testSupport.h"
#include "support/tiledToolRun.h"
#include "tiled/exporter.h"
#include "tiled/importer.h"
#include "tiled/pixels.h"
#include "tiled/tiledMap.h"
#include "tiled/tiledTool.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// The calling folder, as the installed launcher names it, for the test's lifetime.
class CallingFolder {
public:
    explicit CallingFolder(const std::string& folder) { setenv("CAIRNHOLT_CALLER_DIR", folder.c_str(), 1); }
    ~CallingFolder() { unsetenv("CAIRNHOLT_CALLER_DIR"); }
};

// A room of three cells in a row: floor everywhere (a sheet of two cells), a door sheet over the
// middle cell, which is the door up.
std::string writeDoorRoom(const TempDir& dir, const std::string& name) {
    dir.sheet("art/floor/stone.png", 32, 16);
    dir.sheet("art/door/gate.png", 16, 16);
    const std::string floor = dir.path("art/floor/stone.png");
    const std::string door = dir.path("art/door/gate.png");
    ordered_json room;
    room["size"] = {3, 1};
    room["sizeTile"] = {16, 16};
    room["defaultTexture"] = floor;
    room["rows"] = ordered_json::array(
        {ordered_json::array({{{"tile", 0}, {"sprites", {floor}}},
                              {{"tile", 1}, {"sprites", {floor, door}}, {"properties", {{"exit", 0}}}},
                              {{"tile", 2}, {"sprites", {floor}}}})});
    return dir.write(name, room.dump(1));
}

TEST(TiledExport, NeverReplacesAFileItDidNotWriteUnlessForced) {
    TempDir dir;
    const std::string room = writeDoorRoom(dir, "rooms/room.json");
    fs::create_directories(dir.path("work"));
    const CallingFolder calling(dir.path("work"));
    // The author's own map, in the calling folder, under the room's name.
    const std::string mapPath = dir.write("work/room.tmx", "<map>the author's own map</map>\n");

    const ToolRun refused = runTool({"export", room});
    EXPECT_EQ(refused.status, tiled::kRefused);
    EXPECT_NE(refused.err.find(mapPath + ": error: this file exists and is not a map that export wrote"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos);
    EXPECT_EQ(readText(mapPath), "<map>the author's own map</map>\n");

    const ToolRun forced = runTool({"export", room, "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.out.find("-> " + mapPath + "\n"), std::string::npos) << forced.out;
    EXPECT_FALSE(fs::exists(dir.path("rooms/room.tmx"))) << "the default map lies in the calling folder";

    // A map export wrote is its own to replace; once changed (as Tiled saves it), it is the author's.
    EXPECT_EQ(runTool({"export", room}).status, 0);
    std::ofstream(mapPath, std::ios::app) << "<!-- painted -->\n";
    const std::string painted = readText(mapPath);
    EXPECT_EQ(runTool({"export", room}).status, tiled::kRefused);
    EXPECT_EQ(readText(mapPath), painted);

    // Both formats carry the mark.
    const ToolRun tmj = runTool({"export", room, "--tmj"});
    ASSERT_EQ(tmj.status, 0) << tmj.err;
    EXPECT_TRUE(tiled::writtenByExport(dir.path("work/room.tmj")));
    EXPECT_FALSE(tiled::writtenByExport(mapPath));
}

// The map's folders are made as `mkdir -p` makes them, and said; a file in the way of one refuses
// the export with the system's reason.
TEST(TiledExport, MakesTheMissingFoldersOfTheMapAndSaysSo) {
    TempDir dir;
    const std::string room = writeDoorRoom(dir, "room.json");
    const ToolRun run = runTool({"export", room, "--out", dir.path("maps/new/room.tmx")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("made the folder " + dir.path("maps") + "\nmade the folder " + dir.path("maps/new") + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(tiled::writtenByExport(dir.path("maps/new/room.tmx")));

    std::ofstream(dir.path("plain")) << "a file";
    const ToolRun refused = runTool({"export", room, "--out", dir.path("plain/maps/room.tmx")});
    EXPECT_EQ(refused.status, tiled::kRefused);
    EXPECT_NE(refused.err.find("cannot make the folder " + dir.path("plain/maps") + ": Not a directory"),
              std::string::npos)
        << refused.err;
}

TEST(TiledExport, SharesOneTilesetFilePerSheetAndNeverReplacesOneThatDiffers) {
    TempDir dir;
    const std::string first = writeDoorRoom(dir, "first.json");
    const std::string second = writeDoorRoom(dir, "second.json");
    fs::create_directories(dir.path("maps"));
    const ToolRun one = runTool({"export", first, "--out", dir.path("maps/first.tmx")});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("wrote tileset " + dir.path("maps/stone.tsx")), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("wrote tileset " + dir.path("maps/gate.tsx")), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("1 sheet of several cells shows only the first cell in Tiled"), std::string::npos)
        << one.out;
    const std::string map = readText(dir.path("maps/first.tmx"));
    EXPECT_NE(map.find("source=\"stone.tsx\""), std::string::npos);
    EXPECT_EQ(map.find("<image"), std::string::npos) << "no tileset embedded in the map";

    const ToolRun two = runTool({"export", second, "--out", dir.path("maps/second.tmx")});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out.find("wrote tileset"), std::string::npos) << two.out;
    EXPECT_NE(two.out.find("shares 2 tileset files"), std::string::npos) << two.out;

    // An author's change to a shared tileset is kept; the export names a tileset file of its own.
    std::ofstream(dir.path("maps/stone.tsx"), std::ios::app) << "<!-- mine -->\n";
    const std::string mine = readText(dir.path("maps/stone.tsx"));
    const ToolRun three = runTool({"export", second, "--out", dir.path("maps/third.tmx")});
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_EQ(readText(dir.path("maps/stone.tsx")), mine);
    const std::string third = readText(dir.path("maps/third.tmx"));
    std::smatch found;
    ASSERT_TRUE(std::regex_search(third, found, std::regex("source=\"(stone-[0-9a-f]{8}\\.tsx)\"")))
        << "the third map names a tileset file of its own: " << third;
    EXPECT_TRUE(fs::exists(dir.path("maps/" + found[1].str())));
}

// Imports a map text written in `dir` and returns the exits of the room's three cells (-1: none).
std::vector<int> exitsOfImported(const TempDir& dir, const std::string& mapText) {
    const std::string mapPath = dir.write("maps/painted.tmx", mapText);
    tiled::Warnings warnings;
    const tiled::ImportedRoom imported =
        tiled::buildRoom(tiled::readMap(mapPath, warnings), dir.path("sheets"), warnings);
    std::vector<int> exits(3, -1);
    const ordered_json room = ordered_json::parse(imported.text);
    for (const ordered_json& entry : room["rows"][0]) {
        if (entry.contains("properties") && entry["properties"].contains("exit"))
            exits[entry["tile"].get<std::size_t>()] = entry["properties"]["exit"].get<int>();
    }
    return exits;
}

TEST(TiledExport, PaintingADoorTileMakesADoorAndLayersSayWhatTheyHold) {
    TempDir dir;
    const std::string room = writeDoorRoom(dir, "room.json");
    fs::create_directories(dir.path("maps"));
    const ToolRun run = runTool({"export", room, "--out", dir.path("maps/room.tmx")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string gate = readText(dir.path("maps/gate.tsx"));
    EXPECT_NE(gate.find("<property name=\"exit\" type=\"int\" value=\"0\""), std::string::npos) << gate;
    EXPECT_EQ(readText(dir.path("maps/stone.tsx")).find("\"exit\""), std::string::npos)
        << "a sheet also shown where there is no door is no door sheet";
    std::string map = readText(dir.path("maps/room.tmx"));
    EXPECT_NE(map.find("<layer id=\"1\" name=\"floor\""), std::string::npos) << map;
    EXPECT_NE(map.find("<layer id=\"2\" name=\"door\""), std::string::npos) << map;

    // Without the door objects, the door tile still makes the door; painted once more, another.
    map = std::regex_replace(map, std::regex("<object [^]*?</object>"), "");
    EXPECT_EQ(exitsOfImported(dir, map), (std::vector<int>{-1, 0, -1}));
    std::smatch door;
    ASSERT_TRUE(std::regex_search(map, door, std::regex("\n0,([0-9]+),0\n"))) << map;
    const std::string gid = door[1].str();
    map.replace(static_cast<std::size_t>(door.position(0)), static_cast<std::size_t>(door.length(0)),
                "\n0," + gid + "," + gid + "\n");
    EXPECT_EQ(exitsOfImported(dir, map), (std::vector<int>{-1, 0, 0}));
}

// A room of three cells in a row: floor everywhere, and over the middle cell the first of the four
// cells of a door sheet, which is the door up.
std::string writeFourCellDoorRoom(const TempDir& dir) {
    dir.sheet("art/floor/stone.png", 16, 16);
    dir.sheet("art/door/gate.png", 32, 32);
    const std::string floor = dir.path("art/floor/stone.png");
    ordered_json room;
    room["size"] = {3, 1};
    room["sizeTile"] = {16, 16};
    room["defaultTexture"] = floor;
    room["rows"] = ordered_json::array({ordered_json::array(
        {{{"tile", 0}, {"sprites", {floor}}},
         {{"tile", 1}, {"sprites", {floor, dir.path("art/door/gate.png")}}, {"properties", {{"exit", 0}}}},
         {{"tile", 2}, {"sprites", {floor}}}})});
    return dir.write("room.json", room.dump(1));
}

TEST(TiledExport, EveryCellOfADoorSheetIsADoorAndOneWithoutExitIsNamed) {
    TempDir dir;
    const std::string room = writeFourCellDoorRoom(dir);
    fs::create_directories(dir.path("maps"));
    ASSERT_EQ(runTool({"export", room, "--out", dir.path("maps/room.tmx")}).status, 0);
    const std::string gate = readText(dir.path("maps/gate.tsx"));
    for (int id = 0; id < 4; ++id) {
        EXPECT_NE(gate.find("<tile id=\"" + std::to_string(id) +
                            "\">\n  <properties>\n   <property name=\"exit\" type=\"int\" value=\"0\""),
                  std::string::npos)
            << "tile " << id << ": " << gate;
    }
    // Tiles 1 to 3 of the door sheet painted over the three cells, the door objects taken away.
    std::string map = std::regex_replace(readText(dir.path("maps/room.tmx")), std::regex("<object [^]*?</object>"), "");
    std::smatch door;
    ASSERT_TRUE(std::regex_search(map, door, std::regex("\n0,([0-9]+),0\n"))) << map;
    const int gid = std::stoi(door[1].str());
    map.replace(static_cast<std::size_t>(door.position(0)), static_cast<std::size_t>(door.length(0)),
                "\n" + std::to_string(gid + 1) + "," + std::to_string(gid + 2) + "," + std::to_string(gid + 3) + "\n");
    EXPECT_EQ(exitsOfImported(dir, map), (std::vector<int>{0, 0, 0}));

    // A door sheet with a cell left without "exit" (as exports once wrote them): that cell is named.
    const std::string painted = dir.write("maps/painted.tmx", map);
    std::ofstream(dir.path("maps/gate.tsx"))
        << std::regex_replace(gate, std::regex("<tile id=\"2\">[^]*?</tile>\n"), "");
    tiled::Warnings warnings;
    const tiled::ImportedRoom imported =
        tiled::buildRoom(tiled::readMap(painted, warnings), dir.path("sheets"), warnings);
    EXPECT_EQ(imported.exitMask, 1);
    std::string said;
    for (const Finding& warning : warnings.list) said += warning.message + "\n";
    EXPECT_NE(said.find("tile 2 of tileset \"gate\" has no \"exit\", though other tiles of it do: painted at column 1, "
                        "row 0 of layer \"door\", it marks no door"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("tile 1 of"), std::string::npos) << said;
}

}  // namespace
