// The map manager owns one dungeon at a time: the grid, one room per cell, and every texture the
// rooms share. It builds a dungeon from a configuration file and draws and releases its rooms.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <raylib.h>

#include "dungeon/layout.h"
#include "dungeon/matrixCase.h"
#include "dungeon/roomSource.h"
#include "dungeon/roomTables.h"
#include "render/loadContext.h"
#include "render/map.h"
#include "render/overviewSnapshot.h"
#include "render/textureCache.h"

class MapManager {
public:
    explicit MapManager(RoomSource source = RoomSource::Tables);
    ~MapManager();
    MapManager(const MapManager&) = delete;
    MapManager& operator=(const MapManager&) = delete;

    // Builds a new dungeon in place of the current one; reports its own failures on standard output.
    void generateDungeon(std::string path);
    // Releases every room and texture and empties the grid.
    void unloadDungeon();
    // The names cairnholt_fixed knows these by.
    void generateDongeon(std::string path) { generateDungeon(std::move(path)); }
    void unloadDongeon() { unloadDungeon(); }

    // Loads and places a room for every room cell of `matrix` into `maps`, which has a slot for every
    // cell; the start room becomes current and opaque. Each sheet file is decoded once for all rooms.
    void instantiateRooms();

    Vector2 generateRooms(Grid& grid, Vector2 p);
    void rectifyExits(MatrixCase& cell, Grid& grid, Vector2& p);
    float getTotalRaretyRooms(RoomList& list);
    std::string getRandomRoomPath(RoomList& list);

    // Chooses the cell's room file and loads it into the cell's slot.
    Map* selectRoom(MatrixCase& cell, Grid& grid, Vector2& p);
    // Loads a room file into an existing slot; null for a slot that does not exist. With the tables
    // as room source, an index below 0 loads the file alone, as a dungeon of one empty cell.
    Map* loadMap(const std::string& path, int index);

    bool unloadMap(Map& room);
    void drawMap(Map& room);
    void drawMaps();
    void drawMaps(float frameTime);
    void drawAllMaps(bool overview);
    // Makes the room in slot `to` current instead of the one in slot `from`; absent slots are skipped.
    void changeMap(int from, int to);
    int getMapWidth(Map& room);
    int getMapWidth(unsigned int index);
    int getMapHeight(Map& room);
    int getMapHeight(unsigned int index);
    void changeAnimationSpeed(float speed);
    // GPU memory held beyond the cache's own textures (the atlas and the overview picture), bytes.
    std::size_t extraGpuBytes() const;

    Grid matrix;
    std::vector<Map> maps;  // slot of cell (x, y) at y * width + x
    int startX = 0;
    int startY = 0;
    int startIndex = 0;
    float animationSpeed = 1.0f;
    TextureCache textureCache;
    // Where the room files come from; the tables are those of the latest generation.
    RoomSource roomSource;
    // Decoded sheets and parsed room files of the generation in progress; empty between generations.
    LoadContext loadStores;

private:
    void buildDungeon(const std::string& path);
    bool hasSlot(int index) const;
    void releaseLoadStores();
    void fillRoomsStamp();

    bool generating = false;  // inside instantiateRooms: loads keep their decoded sheets
    // Changes whenever rooms are loaded or released, so that no picture outlives what it shows.
    std::uint64_t roomsVersion = 0;
    OverviewSnapshot overviewSnapshot;
    OverviewSnapshot::RoomsStamp roomsStamp;
};
