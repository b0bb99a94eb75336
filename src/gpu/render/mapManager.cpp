/*
 * Plans, furnishes, shows and releases one dungeon at a time. A generation clears the old dungeon,
 * plans the grid and the room files from the configuration, furnishes the rooms on the crew, then
 * places each one in the slot of its cell. The grid, the room slots and the planned rooms describe
 * the same dungeon and are replaced together. A revision counter links them to what is derived
 * from them: the atlas pages, the rooms' pictures and the overview picture are reused until it
 * moves on. Drawing shows the overview picture when it can, and otherwise the rooms one by one.
 */
#include "render/mapManager.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <unordered_set>
#include <utility>

#include "core/jsonRead.h"
#include "core/printable.h"
#include "render/layerComposite.h"

using nlohmann::json;

MapManager::MapManager(RoomSource source) : MapManager(source, WorkCrew::besideCaller()) {}

MapManager::MapManager(RoomSource source, unsigned threads) : roomSource(source), crew(threads) {}

// Releasing the overview picture needs the graphics context, so a manager that has shown one must
// be destroyed while the window is still open.
MapManager::~MapManager() { unloadDungeon(); }

// --- Generation ---

void MapManager::generateDungeon(std::string path) { generateDungeon(std::move(path), randomSeed()); }

void MapManager::generateDungeon(std::string path, DungeonSeed dungeonSeed) {
    // The old dungeon goes before the configuration is read, so a file that fails to load leaves
    // an empty grid, not the previous rooms.
    unloadDungeon();
    // Each generation reads its tables from the configuration as it is now, and from nothing else.
    roomSource.tables = {};
    seed = dungeonSeed;
    engines = DungeonEngines(dungeonSeed);
    try {
        const json document = jsonRead::readFile(path, kMaxConfigurationBytes, "a configuration");
        layOutDungeon(document, dungeonSeed);
        instantiateRooms();
        printLayout(matrix, std::cout);
    } catch (const std::exception& error) {
        std::cout << printable(error.what()) << std::endl;
    }
}

void MapManager::layOutDungeon(const json& document, DungeonSeed dungeonSeed) {
    DungeonPlan plan(dungeonSeed);
    // What was planned before a failure is kept: the grid once sized, the start once chosen.
    const auto adopt = [this, &plan] {
        // Runs on success and on failure alike, so the seed, the engines and the planned rooms are
        // taken over even when the plan stopped before its grid was sized.
        seed = plan.seed;
        engines = plan.engines;
        plannedRooms = std::move(plan.rooms);
        if (!plan.bounds) return;
        matrix = std::move(plan.grid);
        // One unloaded room per cell, so that slots exist for hasSlot and for the rooms furnished
        // later.
        maps.assign(static_cast<std::size_t>(matrix.cellCount()), Map());
        if (!plan.start) return;
        startX = plan.start->x;
        startY = plan.start->y;
        startIndex = matrix.slotOf(*plan.start);
    };
    try {
        planDungeon(document, roomSource, plan);
    } catch (...) {
        adopt();
        throw;
    }
    adopt();
}

void MapManager::planRooms() {
    plannedRooms.clear();
    forEachRoomCell(matrix, [this](MatrixCase& cell, GridPosition position) {
        plannedRooms.push_back(
            DungeonPlan::Room{position, cell.roomType, exitMask(cell.exits), roomSource.pathFor(cell, engines.rooms)});
    });
}

void MapManager::instantiateRooms() {
    std::vector<RoomRequest> requests;
    requests.reserve(plannedRooms.size());
    for (const DungeonPlan::Room& room : plannedRooms)
        requests.push_back(RoomRequest{room.file, RoomOrigin{seed, room.cell.x, room.cell.y}});
    // Moved on before furnishing touches the pictures, so pages packed earlier count as stale even
    // if furnishing throws.
    ++revision;
    const FurnishedDungeon dungeon = furnish(requests, pictures, crew, budgets, kMissingTexturePath, stepProbe);
    // Requests were built in the order of plannedRooms, so the same index pairs a furnished room
    // with its plan.
    for (std::size_t index = 0; index < plannedRooms.size(); ++index) {
        const DungeonPlan::Room& planned = plannedRooms[index];
        if (!matrix.contains(planned.cell)) continue;
        const int slot = matrix.slotOf(planned.cell);
        if (!hasSlot(slot)) continue;
        Map room(pictures);
        room.show(dungeon.rooms[index]);
        maps[static_cast<std::size_t>(slot)] = std::move(room);
        // Placed after the move, on the room in its slot, and before the pictures are made below,
        // since those record where each room lies.
        placeRoom(&maps[static_cast<std::size_t>(slot)], planned.kind, planned.cell);
    }
    // The overview's far pictures are made before its first frame, on the crew, while one of its
    // threads writes the rooms' lines in load order (a dungeon's worth of flushed lines).
    roomPictures.make(maps, pictures, crew, [&dungeon] {
        writeConsole(dungeon.console);
        for (const std::vector<ConsoleLine>& lines : dungeon.roomConsole) writeConsole(lines);
    });
    // Reached only when the pictures were made. If making them throws, the mark stays behind the
    // revision and the first far overview frame makes them again.
    roomPicturesRevision = revision;
}

void MapManager::placeRooms() {
    for (const DungeonPlan::Room& room : plannedRooms)
        placeRoom(loadMap(room.file, matrix.slotOf(room.cell)), room.kind, room.cell);
}

void MapManager::placeRoom(Map* room, RoomKind kind, GridPosition p) {
    if (room == nullptr) return;
    // The cell is scaled by the room's own size: a room 320 wide in column 2 gets x = 640.
    // Neighbours meet edge to edge only when their sizes agree.
    room->position = Vector2{static_cast<float>(room->getWidth() * p.x), static_cast<float>(room->getHeight() * p.y)};
    if (kind == RoomKind::Start) {
        room->active = true;
        room->changeAlpha(Map::kOpaque);
    }
}

std::optional<GridPosition> MapManager::generateRooms(Grid& grid, GridPosition p) {
    return ::generateRooms(grid, p, engines.layout);
}

// The leading :: is needed: without it the same arguments would match this member, which would
// call itself without end.
void MapManager::rectifyExits(MatrixCase& cell, Grid& grid, GridPosition p) { ::rectifyExits(cell, grid, p); }

float MapManager::getTotalRaretyRooms(RoomList& list) { return ::getTotalRaretyRooms(list); }

// Files are drawn from engines.rooms and the walk from engines.layout, so the two kinds of choice
// use separate engines.
std::string MapManager::getRandomRoomPath(RoomList& list) { return ::getRandomRoomPath(list, engines.rooms); }

std::vector<std::string> MapManager::filesRead() const {
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    // The set drops repeats while the vector keeps first use: a, b, a gives a, b.
    const auto add = [&files, &seen](const std::string& file) {
        if (seen.insert(file).second) files.push_back(file);
    };
    for (const DungeonPlan::Room& room : plannedRooms) add(room.file);
    add(kMissingTexturePath);
    for (const Map& room : maps) {
        if (room.tileTemplate() == nullptr) continue;
        for (const std::string& sheet : room.tileTemplate()->sheetPaths) add(sheet);
    }
    return files;
}

nlohmann::json MapManager::describe() const {
    json rooms = json::array();
    for (const DungeonPlan::Room& room : plannedRooms) {
        json layers = json::array();
        const int slot = matrix.slotOf(room.cell);
        if (hasSlot(slot)) {
            const Map& map = maps[static_cast<std::size_t>(slot)];
            for (const std::vector<Tile>& row : map.tiles()) {
                for (const Tile& tile : row) {
                    for (const LayerImage& image : tile.images) {
                        // Ids count from 1, so id 3 reads entry 2. Id 0 or one past the end gives
                        // an empty key, which keeps one entry per layer.
                        const bool known = image.id >= 1 && image.id <= pictures.size();
                        layers.push_back(known ? pictures.entries()[image.id - 1].key : std::string());
                    }
                }
            }
        }
        rooms.push_back({{"x", room.cell.x},
                         {"y", room.cell.y},
                         {"kind", kindNumber(room.kind)},
                         {"doors", doorColumns(room.exitMask)},
                         {"file", room.file},
                         {"layers", std::move(layers)}});
    }
    return json{{"seed", seed.value},
                {"width", matrix.width()},
                {"height", matrix.height()},
                {"start", {startX, startY}},
                {"rooms", std::move(rooms)}};
}

// --- Rooms ---

Map* MapManager::selectRoom(MatrixCase& cell, Grid& grid, GridPosition p) {
    // Checked before a file is chosen, so a cell outside the grid draws nothing from the engines.
    if (!grid.contains(p)) return nullptr;
    return loadMap(roomSource.pathFor(cell, engines.rooms), grid.slotOf(p));
}

Map* MapManager::loadMap(const std::string& path, int index) {
    const bool singleMap = index < 0;
    // Both refusals come before the unload, so a refused call leaves the current dungeon as it
    // was.
    if (singleMap && roomSource.kind() == RoomSource::Catalogue) return nullptr;
    if (!singleMap && !hasSlot(index)) return nullptr;
    if (singleMap) unloadDungeon();

    ++revision;
    // The room's layers draw their cells from where it sits: its slot's cell, or (0, 0) alone.
    const GridPosition cell = singleMap ? GridPosition{0, 0} : matrix.positionOf(index);
    const RoomOrigin origin{seed, cell.x, cell.y};
    Map room(pictures);
    // Loaded into a local first: if this throws, the slot still holds its earlier room.
    room.loadMap(path, origin, budgets);
    if (!singleMap) {
        maps[index] = std::move(room);
        // Points into maps, so it is valid only until maps is reassigned, cleared or grown.
        return &maps[index];
    }
    // A dungeon of one empty cell, holding this room as the current one; the start fields stay.
    room.active = true;
    matrix = Grid(1, 1);
    maps.clear();
    maps.push_back(std::move(room));
    return &maps[0];
}

bool MapManager::hasSlot(int index) const { return index >= 0 && static_cast<std::size_t>(index) < maps.size(); }

// --- Release ---

void MapManager::unloadDungeon() {
    ++revision;
    overviewSnapshot.release();
    for (Map& room : maps) unloadMap(room);
    atlas.release();
    roomPictures.release();
    // The revision starts at 1 and only counts up, so 0 matches none and the next use derives
    // afresh.
    atlasRevision = 0;
    roomPicturesRevision = 0;
    pictures.release();
    maps.clear();
    matrix = Grid();
    // The seed, the engines and the start fields keep their last values.
    plannedRooms.clear();
}

bool MapManager::unloadMap(Map& room) {
    room.unloadMap();
    return true;
}

// --- Display ---

void MapManager::drawMap(Map& room) { room.draw(currentAtlas(), 1.0f, GetFrameTime()); }

void MapManager::drawMaps(float frameTime, const FrameView& view) {
    bool overview = !maps.empty();
    for (Map& room : maps) {
        // Rooms outside the view step too, so a fade goes on while its room is off screen.
        room.stepAlpha(animationSpeed, frameTime);
        // One room without showAll is enough to leave the overview.
        overview = overview && room.showAll;
    }
    if (maps.empty()) return;
    const AtlasPages& roomAtlas = currentAtlas();
    // The overview's picture is painted on the CPU, on the generation's threads: far zooms from the
    // rooms' pictures (made again here only where the rooms changed since they were made), nearer
    // ones from the layers.
    const auto paintRooms = [this, &roomAtlas](const PixelGrid& grid, unsigned char* pixels) {
        if (grid.zoom > RoomPictures::kMaxZoom) {
            compositeRooms(maps, pictures, roomAtlas, grid, crew, pixels);
            return;
        }
        if (roomPicturesRevision != revision) {
            roomPictures.make(maps, pictures, crew);
            roomPicturesRevision = revision;
        }
        roomPictures.paint(maps, pictures, roomAtlas, grid, crew, pixels);
    };
    // Returns false for a rotated camera or a refused texture; the rooms are then drawn directly
    // below.
    if (overview && overviewSnapshot.show(view, revision, paintRooms)) return;
    const DrawClip clip = clipOf(view);
    for (const Map& room : maps) {
        // A world unit of slack keeps a room whose edge meets the clip's edge within rounding.
        if (room.showsTiles() && overlaps(room.drawnBounds(), clip.world, 1.0f)) room.drawTiles(roomAtlas, clip);
    }
}

const AtlasPages& MapManager::currentAtlas() {
    if (atlasRevision != revision) {
        atlas.pack(pictures);
        atlasRevision = revision;
    }
    return atlas;
}

// The rooms' pictures are left out because they lie in main memory.
std::size_t MapManager::extraGpuBytes() const { return atlas.gpuBytes() + overviewSnapshot.gpuBytes(); }

void MapManager::drawAllMaps(bool overview) {
    for (Map& room : maps) {
        room.animated = !overview;
        room.showAll = overview;
    }
}

void MapManager::changeMap(int from, int to) {
    // Cleared before the other is set, so changeMap(3, 3) leaves room 3 current.
    if (hasSlot(from)) maps[from].active = false;
    if (hasSlot(to)) maps[to].active = true;
}

int MapManager::getMapWidth(Map& room) { return room.getWidth(); }

// An absent slot gives -1. A negative int passed here converts to a huge unsigned value and ends
// the same way.
int MapManager::getMapWidth(unsigned int index) { return index < maps.size() ? maps[index].getWidth() : -1; }

int MapManager::getMapHeight(Map& room) { return room.getHeight(); }

int MapManager::getMapHeight(unsigned int index) { return index < maps.size() ? maps[index].getHeight() : -1; }

void MapManager::changeAnimationSpeed(float speed) { animationSpeed = speed; }
