#include "render/mapManager.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <thread>
#include <unordered_set>
#include <utility>

#include "core/jsonRead.h"
#include "core/printable.h"
#include "render/layerComposite.h"
#include "render/roomsAhead.h"

using nlohmann::json;

MapManager::MapManager(RoomSource source) : MapManager(source, readAheadThreads()) {}

MapManager::MapManager(RoomSource source, unsigned threads) : roomSource(source), crew(threads) {}

MapManager::~MapManager() { unloadDungeon(); }

// --- Generation ---

void MapManager::generateDungeon(std::string path) { generateDungeon(std::move(path), randomSeed()); }

void MapManager::generateDungeon(std::string path, DungeonSeed dungeonSeed) {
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
        seed = plan.seed;
        engines = plan.engines;
        plannedRooms = std::move(plan.rooms);
        if (!plan.bounds) return;
        matrix = std::move(plan.grid);
        maps.assign(static_cast<std::size_t>(gridWidth(matrix)) * gridHeight(matrix), Map());
        if (!plan.start) return;
        startX = plan.start->x;
        startY = plan.start->y;
        startIndex = gridWidth(matrix) * startY + startX;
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
    // The files are read ahead while the rooms load in the same order as placeRooms.
    std::vector<std::string> paths;
    paths.reserve(plannedRooms.size());
    for (const DungeonPlan::Room& room : plannedRooms) paths.push_back(room.file);
    // Each reader reads the file it parsed into its template, and then decodes the sheets it names,
    // ahead of the rooms that show them. A file in the plain form is read from its text into its
    // template, without a parsed document.
    // The readers keep copies of these callbacks, each holding what it calls by value: a reader may
    // still be in one when an exception leaves this scope, until the guard above has stopped them.
    SheetStore& sheets = loadStores.sheets;
    RoomTemplates& templates = loadStores.templates;
    const std::function<void(LoadStep)> probe = stepProbe;
    const auto offer = [&sheets, &templates, probe](const std::string& path, RoomTemplate&& read) {
        if (probe) probe(LoadStep::Building);
        auto room = std::make_shared<const RoomTemplate>(std::move(read));
        templates.offer(path, room);
        // Its sheets join those of the files read before it, which every reader decodes first.
        return std::function<void()>([&sheets, room, probe] {
            if (probe) probe(LoadStep::Decoding);
            sheets.queueAhead(room->sheetPaths);
            sheets.prepareQueued();
        });
    };
    const auto readInto = [offer, probe](const std::string& path, const json& document) {
        if (probe) probe(LoadStep::Reading);
        return offer(path, buildRoomTemplate(document));
    };
    const auto takePlain = [offer, probe](const std::string& path,
                                          const std::string& text) -> std::optional<std::function<void()>> {
        if (probe) probe(LoadStep::Reading);
        std::optional<RoomTemplate> plain = buildPlainRoomTemplate(text);
        if (!plain) return std::nullopt;
        return offer(path, std::move(*plain));
    };
    loadStores.documents.readAhead(paths, crew, readInto, takePlain);
    // Runs of rooms made from templates that earlier rooms made ready are filled ahead. A run ends
    // at a room whose template is not ready, and none can start before that room has loaded; after
    // a run cut short, the next room loads on its own first.
    const auto loadFilled = [this](std::size_t room, FilledLayers& filled) {
        loadPlanned(plannedRooms[room], &filled);
    };
    std::size_t tryFrom = 0;
    for (std::size_t room = 0; room < plannedRooms.size();) {
        if (room >= tryFrom) {
            const AheadRun run = loadRoomsAhead(plannedRooms, room, loadStores, crew, loadFilled);
            aheadRooms += run.loadedTo - room;
            aheadRunsCut += run.cut ? 1 : 0;
            room = run.loadedTo;
            tryFrom = (run.cut ? run.loadedTo : run.blockedAt) + 1;
            if (room == plannedRooms.size()) break;
        }
        loadPlanned(plannedRooms[room++], nullptr);
    }
    roomPictures.make(maps, pictures, crew);  // the overview's far pictures, before its first frame
    roomPicturesRevision = revision;
}

void MapManager::placeRooms() {
    for (const DungeonPlan::Room& room : plannedRooms) loadPlanned(room, nullptr);
}

void MapManager::loadPlanned(const DungeonPlan::Room& room, FilledLayers* filled) {
    if (stepProbe) stepProbe(LoadStep::Placing);
    placeRoom(loadSlot(room.file, slotOf(matrix, room.cell), filled), room.kind, room.cell);
}

void MapManager::placeRoom(Map* room, RoomKind kind, GridPosition p) {
    if (room == nullptr) return;
    room->position = Vector2{static_cast<float>(room->getWidth() * p.x), static_cast<float>(room->getHeight() * p.y)};
    if (kind == RoomKind::Start) {
        room->active = true;
        room->changeAlpha(Map::kOpaque);
    }
}

int MapManager::slotOf(const Grid& grid, GridPosition p) { return p.x + p.y * static_cast<int>(grid.size()); }

unsigned MapManager::readAheadThreads() {
#ifdef __EMSCRIPTEN__
    return 0;  // a page has no threads: each room's file is read as the room asks for it
#else
    // One core is left to the loads themselves; a few readers are enough for the files of a dungeon.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(cores - 1, 4u);
#endif
}

std::optional<GridPosition> MapManager::generateRooms(Grid& grid, GridPosition p) {
    return ::generateRooms(grid, p, engines.layout);
}

void MapManager::rectifyExits(MatrixCase& cell, Grid& grid, GridPosition p) { ::rectifyExits(cell, grid, p); }

float MapManager::getTotalRaretyRooms(RoomList& list) { return ::getTotalRaretyRooms(list); }

std::string MapManager::getRandomRoomPath(RoomList& list) { return ::getRandomRoomPath(list, engines.rooms); }

std::vector<std::string> MapManager::filesRead() const {
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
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
        const int slot = slotOf(matrix, room.cell);
        if (hasSlot(slot)) {
            const Map& map = maps[static_cast<std::size_t>(slot)];
            for (const std::vector<Tile>& row : map.tiles()) {
                for (const Tile& tile : row) {
                    for (const LayerImage& image : tile.images) {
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
                {"width", gridWidth(matrix)},
                {"height", gridHeight(matrix)},
                {"start", {startX, startY}},
                {"rooms", std::move(rooms)}};
}

// --- Rooms ---

Map* MapManager::selectRoom(MatrixCase& cell, Grid& grid, GridPosition p) {
    return loadMap(roomSource.pathFor(cell, engines.rooms), slotOf(grid, p));
}

Map* MapManager::loadMap(const std::string& path, int index) { return loadSlot(path, index, nullptr); }

Map* MapManager::loadSlot(const std::string& path, int index, FilledLayers* filled) {
    const bool singleMap = index < 0;
    if (singleMap && roomSource.kind() == RoomSource::Catalogue) return nullptr;
    if (!singleMap && !hasSlot(index)) return nullptr;
    if (singleMap) unloadDungeon();

    ++revision;
    // The room's layers draw their cells from where it sits: its slot's cell, or (0, 0) alone.
    const int columns = std::max(1, static_cast<int>(matrix.size()));
    loadStores.room = singleMap ? RoomOrigin{seed, 0, 0} : RoomOrigin{seed, index % columns, index / columns};
    Map room(pictures);
    if (filled != nullptr) {
        room.loadMap(path, loadStores, *filled);
    } else {
        room.loadMap(path, loadStores);
    }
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
    roomPictures.release();
    atlasRevision = 0;
    roomPicturesRevision = 0;
    pictures.release();
    releaseLoadStores();
    maps.clear();
    matrix.clear();
    plannedRooms.clear();
}

// The decoded sheets and parsed room files serve one generation, or one single-room load.
void MapManager::releaseLoadStores() { loadStores.release(); }

bool MapManager::unloadMap(Map& room) {
    room.unloadMap();
    return true;
}

// --- Display ---

void MapManager::drawMap(Map& room) { room.draw(currentAtlas(), 1.0f, GetFrameTime()); }

void MapManager::drawMaps(float frameTime, const FrameView& view) {
    bool overview = !maps.empty();
    for (Map& room : maps) {
        room.stepAlpha(animationSpeed, frameTime);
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
