#include "fuzzWorld.h"

#include "scratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <system_error>

#include <raylib.h>
#include <nlohmann/json.hpp>

#include "core/colorTerm.h"
#include "core/dataPaths.h"
#include "dungeon/roomSource.h"
#include "render/map.h"
#include "render/mapManager.h"
#include "support/testSupport.h"

namespace fuzzWorld {
namespace {

namespace fs = std::filesystem;

constexpr int kTileSize = 16;

fs::path scratchRoot;

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void writeSheet(const fs::path& file, int width, int height, Color colour) {
    fs::create_directories(file.parent_path());
    Image image = GenImageColor(width, height, colour);
    ExportImage(image, file.c_str());
    UnloadImage(image);
}

std::string roomFile(int side, const std::string& sheet) {
    nlohmann::json rows = nlohmann::json::array();
    rows.push_back({{{"tile", side - 1}, {"sprites", {sheet, "sheets/wall.png"}}, {"properties", {{"exit", 1}}}}});
    for (int row = 1; row < side; ++row) rows.push_back(nlohmann::json::array());
    return nlohmann::json{
        {"size", {side, side}}, {"sizeTile", {kTileSize, kTileSize}}, {"defaultTexture", sheet}, {"rows", rows}}
        .dump();
}

// Sheets of several shapes, a few broken files, small rooms for the configurations, the fallback
// room and the fixed program's catalogue, all under the relative paths the programs use.
void writeWorld() {
    writeSheet(scratchRoot / kMissingTexturePath, kTileSize, kTileSize, MAGENTA);
    writeSheet(scratchRoot / "sheets/floor.png", 4 * kTileSize, 2 * kTileSize, GRAY);
    writeSheet(scratchRoot / "sheets/wall.png", kTileSize, kTileSize, DARKGRAY);
    writeSheet(scratchRoot / "sheets/strip.png", 40, 8, BROWN);
    writeText(scratchRoot / "sheets/notAnImage.png", "this is not a picture");
    writeText(scratchRoot / "sheets/empty.png", "");
    fs::create_directories(scratchRoot / "sheets/folder.png");

    writeText(scratchRoot / "rooms/small.json", roomFile(2, "sheets/floor.png"));
    writeText(scratchRoot / "rooms/tiny.json", roomFile(1, "sheets/wall.png"));
    writeText(scratchRoot / "rooms/broken.json", "{\"size\": [2, 2], \"sizeTile\": [16, 16], \"rows\": [[");
    writeText(scratchRoot / kErrorRoomPath, roomFile(1, "sheets/strip.png"));

    const std::string startFile = cataloguePath(RoomKind::Start, Exits{});
    for (const std::string& file : catalogueFiles()) {
        writeText(scratchRoot / file, roomFile(2, file == startFile ? "sheets/floor.png" : "sheets/wall.png"));
    }
}

}  // namespace

void enter() {
    SetTraceLogLevel(LOG_NONE);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 64, "Cairnholt fuzz");
    if (!IsWindowReady()) {
        std::fprintf(stderr, "fuzz: no window: the fuzz targets need a display (run them under xvfb-run)\n");
        std::exit(1);
    }
    scratchRoot = scratchFolder::create("cairnholt-fuzz");
    writeWorld();
    fs::current_path(scratchRoot);
}

void writeInput(const std::string& relativePath, const uint8_t* data, std::size_t size) {
    std::ofstream file(scratchRoot / relativePath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void require(bool holds, const char* message) { scratchFolder::require(holds, message); }

void checkLoadedRoom(const Map& room, const std::string& console, const std::string& path) {
    // Whole lines only: an error description may quote any text of the file.
    const std::string reset = ColorTerm::Reset;
    const std::string startLine = ColorTerm::Blue + std::string("[LOAD MAP] loading new map : ") + path + reset;
    const std::string successLine = ColorTerm::Green + std::string("[LOAD MAP] Succes to load : ") + path + reset;
    const std::string failurePrefix = ColorTerm::Red + std::string("[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ");
    std::istringstream lines(console);
    std::size_t starts = 0;
    std::size_t outcomes = 0;
    for (std::string line; std::getline(lines, line);) {
        starts += line == startLine;
        outcomes += line == successLine || line.rfind(failurePrefix, 0) == 0;
    }
    require(starts == 1, "one start line per load");
    require(outcomes == 1, "exactly one success or failure line per load");
    require(room.mapPath == path, "mapPath holds the path of the last load");
    for (const std::vector<Tile>& row : room.tiles()) {
        for (const Tile& tile : row) {
            require(tile.images.size() == tile.sprites.size(), "one picture per layer");
            require(tile.rawFlags.size() == tile.sprites.size(), "one raw flag per layer");
            require(tile.column >= 0, "no tile left of the map");
        }
    }
    if (room.pictures != nullptr) {
        const LayerPictures& pictures = *room.pictures;
        require(!pictures.empty() && pictures.entries().front().key == LayerPictures::kMissingKey,
                "the missing image comes first in the pictures");
    }
}

void generateFrom(RoomSource source, const std::string& configPath, const uint8_t* data, std::size_t size) {
    writeInput(configPath, data, size);
    CaptureStdout console;
    MapManager manager(source);
    manager.generateDungeon(configPath);
    checkDungeon(manager);
    manager.drawMaps(1.0f / 60.0f, frameViewOf(kIdentityCamera, GetRenderWidth(), GetRenderHeight()));
}

void checkDungeon(const MapManager& manager) {
    const Grid& grid = manager.matrix;
    require(manager.maps.size() == static_cast<std::size_t>(grid.cellCount()), "one slot per grid cell");
    int starts = 0;
    int ends = 0;
    int activeRooms = 0;
    for (int slot = 0; slot < grid.cellCount(); ++slot) {
        const GridPosition p = grid.positionOf(slot);
        const MatrixCase& cell = grid.at(p);
        const Map& room = manager.maps[static_cast<std::size_t>(slot)];
        starts += cell.roomType == RoomKind::Start;
        ends += cell.roomType == RoomKind::End;
        activeRooms += room.active;
        if (cell.roomType == RoomKind::None) {
            require(room.tiles().empty(), "an empty cell holds no room");
            continue;
        }
        for (const Side side : kSides) {
            if (!cell.exits[side]) continue;
            const std::optional<GridPosition> next = grid.neighbour(p, side);
            require(next && grid.at(*next).exits[oppositeSide(side)], "every door has its opposite door");
        }
    }
    if (starts == 0) return;  // the generation stopped before the layout
    require(starts == 1 && ends == 1, "one start room and one end room");
    require(activeRooms == 1, "one current room");
    const GridPosition start{manager.startX, manager.startY};
    require(grid.contains(start), "the start cell lies on the grid");
    require(manager.startIndex == grid.slotOf(start), "the start index is the start cell's slot");
    const Map& startRoom = manager.maps[manager.startIndex];
    require(startRoom.active && startRoom.alpha == Map::kOpaque, "the start room is current and opaque");
    require(!manager.pictures.empty() && manager.pictures.entries().front().key == LayerPictures::kMissingKey,
            "the missing image comes first in the pictures");
}

}  // namespace fuzzWorld
