// The map manager owns one dungeon at a time: the grid, one room per cell, the layer pictures the
// rooms share, and the atlas pages they are drawn from. It builds a dungeon from a configuration file and draws and
// releases its rooms.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <raylib.h>

#include "core/random.h"
#include "core/workCrew.h"
#include "dungeon/dungeonPlan.h"
#include "dungeon/furnish.h"
#include "dungeon/layout.h"
#include "dungeon/matrixCase.h"
#include "dungeon/roomSource.h"
#include "dungeon/roomTables.h"
#include "render/atlasPages.h"
#include "render/drawView.h"
#include "render/map.h"
#include "render/overviewSnapshot.h"
#include "render/roomPictures.h"
#include "tilemap/layerPictures.h"

class MapManager {
public:
    explicit MapManager(RoomSource source = RoomSource::Tables);
    // The same with a crew of `threads` threads (WorkCrew::besideCaller() otherwise): what a
    // generation builds does not depend on it.
    MapManager(RoomSource source, unsigned threads);
    ~MapManager();
    MapManager(const MapManager&) = delete;
    MapManager& operator=(const MapManager&) = delete;

    // Builds the dungeon of `seed` in place of the current one; reports its own failures on
    // standard output.
    void generateDungeon(std::string path, DungeonSeed seed);
    // The same with a seed drawn from the random device.
    void generateDungeon(std::string path);
    // Releases every room, picture and page and empties the grid.
    void unloadDungeon();
    // The names cairnholt_fixed knows these by.
    void generateDongeon(std::string path) { generateDungeon(std::move(path)); }
    void unloadDongeon() { unloadDungeon(); }

    // The plan of the dungeon of `seed` from its configuration (see planDungeon), taken in place of
    // the grid: a slot for every cell, the start fields, the engines and each room cell's file.
    // Raises what reading the configuration raises, keeping what was planned before the failure.
    void layOutDungeon(const nlohmann::json& document, DungeonSeed seed);
    // Chooses the file of every room cell of `matrix` from the engines as they are, for a grid set by
    // hand.
    void planRooms();
    // Furnishes the planned room of every room cell on the crew (see furnish.h), writes each room's
    // load lines in load order, and places a view of it in its cell's slot of `maps`, which has a
    // slot for every cell; the start room becomes current and opaque.
    void instantiateRooms();
    // The same rooms loaded and placed one by one, column by column, each furnished alone by loadMap.
    void placeRooms();

    // One step of the walk and the doors of one cell, drawing from the current dungeon's engines.
    std::optional<GridPosition> generateRooms(Grid& grid, GridPosition p);
    void rectifyExits(MatrixCase& cell, Grid& grid, GridPosition p);
    float getTotalRaretyRooms(RoomList& list);
    std::string getRandomRoomPath(RoomList& list);

    // Chooses the cell's room file from the current dungeon's engines and loads it into the cell's slot.
    Map* selectRoom(MatrixCase& cell, Grid& grid, GridPosition p);
    // Loads a room file into an existing slot; null for a slot that does not exist. With the tables
    // as room source, an index below 0 loads the file alone, as a dungeon of one empty cell.
    Map* loadMap(const std::string& path, int index);

    bool unloadMap(Map& room);
    void drawMap(Map& room);
    // Every room makes its opacity step by the frame time; then the rooms that show and lie in the
    // frame view are drawn from the atlas. In the overview the picture of all rooms is shown
    // instead, painted into only where the view moved on or the rooms changed, at a zoom of
    // RoomPictures::kMaxZoom or less from the rooms' pictures (made at the end of the generation).
    void drawMaps(float frameTime, const FrameView& view);
    void drawAllMaps(bool overview);
    // Makes the room in slot `to` current instead of the one in slot `from`; absent slots are skipped.
    void changeMap(int from, int to);
    int getMapWidth(Map& room);
    int getMapWidth(unsigned int index);
    int getMapHeight(Map& room);
    int getMapHeight(unsigned int index);
    void changeAnimationSpeed(float speed);
    // GPU memory of the atlas pages and the overview picture, in bytes.
    std::size_t extraGpuBytes() const;
    // The atlas pages of the current rooms, packed first when the revision moved on since.
    const AtlasPages& currentAtlas();

    // Changes whenever rooms or pictures are loaded or released: what is derived from them (the
    // atlas pages, the overview picture) is stale once it differs from the value it was made for.
    std::uint64_t roomsRevision() const { return revision; }
    // For whoever changes rooms in place (their tiles, their positions): makes what was derived
    // from them stale.
    void markRoomsChanged() { ++revision; }

    Grid matrix;
    std::vector<Map> maps;  // the room of cell p in slot matrix.slotOf(p)
    int startX = 0;
    int startY = 0;
    int startIndex = 0;
    float animationSpeed = 1.0f;
    // What the layers of the current rooms show; the atlas pages are packed from it.
    LayerPictures pictures;
    // Where the room files come from; the tables are those of the latest generation.
    RoomSource roomSource;
    // The seed of the current dungeon and its engines; the layers of its rooms draw their cells from
    // the seed and where they sit.
    DungeonSeed seed;
    DungeonEngines engines{DungeonSeed{}};
    // The room cells of the current dungeon with their files, in load order.
    std::vector<DungeonPlan::Room> plannedRooms;
    // What a generation, or a room loaded alone, may read, decode and build.
    FurnishBudgets budgets;
    // The phases of furnishing a generation's rooms (see furnish.h): a seam for tests, which raise
    // from `stepProbe` to fail a phase; it is called in each phase's work where set, on any of the
    // crew's threads, and must not be changed during a generation.
    using LoadStep = FurnishStep;
    std::function<void(LoadStep)> stepProbe;

    // The current dungeon as data: its seed, grid, start cell and, for every room cell in load order,
    // its place, kind, doors, room file and the sheet cell of each layer in drawing order (as picture
    // keys: "x,y:sheet", "raw:sheet" or "MISSING").
    nlohmann::json describe() const;
    // Every file the current dungeon read or tried to read: its room files and the sheets their
    // layers name (the configuration is the caller's), each once, in order of first use.
    std::vector<std::string> filesRead() const;

private:
    // Puts a loaded room (if any) at its cell; the start room becomes current and opaque.
    static void placeRoom(Map* room, RoomKind kind, GridPosition p);

    bool hasSlot(int index) const;

    // Threads that furnish rooms and draw their pictures, kept from one generation to the next.
    WorkCrew crew;
    std::uint64_t revision = 1;
    AtlasPages atlas;
    std::uint64_t atlasRevision = 0;  // the revision the pages were packed for; 0 for none
    RoomPictures roomPictures;
    std::uint64_t roomPicturesRevision = 0;  // the revision the rooms' pictures were made for
    OverviewSnapshot overviewSnapshot;
};
