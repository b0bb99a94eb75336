#include "render/mapManager.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iostream>
#include <thread>
#include <utility>

#include "core/jsonRead.h"
#include "core/printable.h"

using nlohmann::json;

MapManager::MapManager(RoomSource source) : roomSource(source) {}

MapManager::~MapManager() { unloadDungeon(); }

// --- Generation ---

void MapManager::generateDungeon(std::string path) {
    unloadDungeon();
    // Each generation reads its tables from the configuration as it is now, and from nothing else.
    roomSource.tables = {};
    try {
        const json document = jsonRead::readFile(path, kMaxConfigurationBytes, "a configuration");
        layOutDungeon(document);
        instantiateRooms();
        printLayout(matrix, std::cout);
    } catch (const std::exception& error) {
        std::cout << printable(error.what()) << std::endl;
    }
}

void MapManager::layOutDungeon(const json& document) {
    const SizeBounds bounds = readSizeBounds(document);
    int width = 0;
    int height = 0;
    drawGridSize(bounds, width, height);
    matrix.assign(width, std::vector<MatrixCase>(height));
    maps.assign(static_cast<std::size_t>(width) * height, Map());
    roomSource.readTables(document);

    const Vector2 start = chooseStartCell(matrix);
    startX = static_cast<int>(start.x);
    startY = static_cast<int>(start.y);
    startIndex = width * startY + startX;
    walkFromStart(matrix, start);
    rectifyAllExits(matrix);
}

void MapManager::instantiateRooms() {
    // The decoded sheets are released when the rooms are in place, whatever happens on the way.
    struct Generation {
        MapManager& manager;
        explicit Generation(MapManager& owner) : manager(owner) { manager.generating = true; }
        ~Generation() {
            manager.generating = false;
            manager.releaseLoadStores();
        }
        Generation(const Generation&) = delete;
        Generation& operator=(const Generation&) = delete;
    } generation(*this);
    // Room files are chosen by draws from their own random engine, which nothing else in loading
    // draws from: choosing them all first gives the choices and draws of choosing each at its room.
    // The files are then read ahead while the rooms load in the same order as placeRooms.
    std::vector<std::string> paths;
    forEachRoomCell([this, &paths](MatrixCase& cell, Vector2&) { paths.push_back(roomSource.pathFor(cell)); });
    loadStores.documents.readAhead(paths, readAheadThreads());
    std::size_t next = 0;
    forEachRoomCell([this, &paths, &next](MatrixCase& cell, Vector2& p) {
        placeRoom(loadMap(paths[next++], slotOf(matrix, p)), cell, p);
    });
}

void MapManager::placeRooms() {
    forEachRoomCell([this](MatrixCase& cell, Vector2& p) { placeRoom(selectRoom(cell, matrix, p), cell, p); });
}

// Column by column, and down each column: this order fixes the load log and the cache order.
void MapManager::forEachRoomCell(const std::function<void(MatrixCase& cell, Vector2& p)>& visit) {
    const int height = gridHeight(matrix);
    for (int x = 0; x < gridWidth(matrix); ++x) {
        const int columnHeight = std::min(height, static_cast<int>(matrix[x].size()));
        for (int y = 0; y < columnHeight; ++y) {
            MatrixCase& cell = matrix[x][y];
            if (cell.roomType == RoomType::None) continue;
            Vector2 p{static_cast<float>(x), static_cast<float>(y)};
            visit(cell, p);
        }
    }
}

void MapManager::placeRoom(Map* room, const MatrixCase& cell, const Vector2& p) {
    if (room == nullptr) return;
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    room->position = Vector2{static_cast<float>(room->getWidth() * x), static_cast<float>(room->getHeight() * y)};
    if (cell.roomType == RoomType::Start) {
        room->active = true;
        room->changeAlpha(Map::kOpaque);
    }
}

int MapManager::slotOf(const Grid& grid, const Vector2& p) {
    return static_cast<int>(p.x + p.y * static_cast<float>(grid.size()));
}

unsigned MapManager::readAheadThreads() {
    // One core is left to the loads themselves; a few readers are enough for the files of a dungeon.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(cores - 1, 4u);
}

Vector2 MapManager::generateRooms(Grid& grid, Vector2 p) { return ::generateRooms(grid, p); }

void MapManager::rectifyExits(MatrixCase& cell, Grid& grid, Vector2& p) { ::rectifyExits(cell, grid, p); }

float MapManager::getTotalRaretyRooms(RoomList& list) { return ::getTotalRaretyRooms(list); }

std::string MapManager::getRandomRoomPath(RoomList& list) { return ::getRandomRoomPath(list); }

// --- Rooms ---

Map* MapManager::selectRoom(MatrixCase& cell, Grid& grid, Vector2& p) {
    return loadMap(roomSource.pathFor(cell), slotOf(grid, p));
}

Map* MapManager::loadMap(const std::string& path, int index) {
    const bool singleMap = index < 0;
    if (singleMap && roomSource.kind() == RoomSource::Catalogue) return nullptr;
    if (!singleMap && !hasSlot(index)) return nullptr;
    if (singleMap) unloadDungeon();

    ++revision;
    Map room(textureCache);
    room.loadMap(path, loadStores);
    if (!generating) releaseLoadStores();
    if (!singleMap) {
        maps[index] = std::move(room);
        return &maps[index];
    }
    // A dungeon of one empty cell, holding this room as the current one; the start fields stay.
    room.active = true;
    matrix.assign(1, std::vector<MatrixCase>(1));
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
    atlasRevision = 0;
    textureCache.releaseAll();
    releaseLoadStores();
    maps.clear();
    matrix.clear();
}

// The decoded sheets and parsed room files serve one generation, or one single-room load.
void MapManager::releaseLoadStores() { loadStores.release(); }

bool MapManager::unloadMap(Map& room) {
    room.unloadMap();
    return true;
}

// --- Display ---

void MapManager::drawMap(Map& room) { room.draw(1.0f); }

void MapManager::drawMaps(float frameTime, const FrameView& view) {
    bool overview = !maps.empty();
    for (Map& room : maps) {
        room.stepAlpha(animationSpeed, frameTime);
        overview = overview && room.showAll;
    }
    if (maps.empty()) return;
    const TextureAtlas& roomAtlas = currentAtlas();
    const auto drawRooms = [this, &roomAtlas](const DrawClip& clip) {
        for (const Map& room : maps) {
            // A world unit of slack keeps a room whose edge meets the clip's edge within rounding.
            if (room.showsTiles() && overlaps(room.drawnBounds(), clip.world, 1.0f)) room.drawTiles(roomAtlas, clip);
        }
    };
    if (overview && overviewSnapshot.show(view, revision, drawRooms)) return;
    drawRooms(clipOf(view));
}

const TextureAtlas& MapManager::currentAtlas() {
    if (atlasRevision != revision) {
        atlas.rebuild(textureCache);
        atlasRevision = revision;
    }
    return atlas;
}

std::size_t MapManager::extraGpuBytes() const { return atlas.gpuBytes() + overviewSnapshot.gpuBytes(); }

void MapManager::drawAllMaps(bool overview) {
    for (Map& room : maps) {
        room.animated = !overview;
        room.showAll = overview;
    }
}

void MapManager::changeMap(int from, int to) {
    if (hasSlot(from)) maps[from].active = false;
    if (hasSlot(to)) maps[to].active = true;
}

int MapManager::getMapWidth(Map& room) { return room.getWidth(); }

int MapManager::getMapWidth(unsigned int index) { return index < maps.size() ? maps[index].getWidth() : -1; }

int MapManager::getMapHeight(Map& room) { return room.getHeight(); }

int MapManager::getMapHeight(unsigned int index) { return index < maps.size() ? maps[index].getHeight() : -1; }

void MapManager::changeAnimationSpeed(float speed) { animationSpeed = speed; }
