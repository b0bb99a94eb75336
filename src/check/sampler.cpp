#include "check/sampler.h"

#include <algorithm>
#include <exception>
#include <map>

#include "check/sourceMap.h"
#include "core/random.h"
#include "dungeon/layout.h"
#include "dungeon/roomTables.h"
#include "fixed/catalogue.h"

using nlohmann::json;

namespace {

// Where room files come from: the configuration's weighted tables, or the fixed catalogue.
struct Furnisher {
    bool catalogue = false;
    std::array<RoomTable, 3> tables;

    std::string choose(int roomType, const std::array<bool, 4>& exits) const {
        if (catalogue) return cataloguePath(roomType, exits);
        return getRandomRoomPath(tables[roomType][exitMask(exits)]);
    }
};

// Every file the furnisher can hand out, in the order the configuration names them.
std::vector<std::string> possibleFiles(const Furnisher& furnisher) {
    std::vector<std::string> files;
    auto add = [&](const std::string& path) {
        if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    };
    if (furnisher.catalogue) {
        for (int kind = 0; kind < 3; ++kind) {
            for (int mask = 1; mask < 16; ++mask) {
                add(cataloguePath(kind, {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0}));
            }
        }
        return files;
    }
    for (const RoomTable& table : furnisher.tables) {
        for (const RoomList& list : table) {
            for (const RoomEntry& entry : list) add(entry.first);
        }
    }
    return files;
}

SampledDungeon buildOne(SizeBounds bounds, const Furnisher& furnisher) {
    SampledDungeon dungeon;
    drawGridSize(bounds, dungeon.width, dungeon.height);
    Grid grid(dungeon.width, std::vector<MatrixCase>(dungeon.height));
    walkFromStart(grid, chooseStartCell(grid));
    rectifyAllExits(grid);
    for (int x = 0; x < dungeon.width; ++x) {
        for (int y = 0; y < dungeon.height; ++y) {
            const MatrixCase& cell = grid[x][y];
            if (cell.roomType == RoomType::None) continue;
            dungeon.rooms.push_back(
                SampledRoom{x, y, cell.roomType, exitMask(cell.exits), furnisher.choose(cell.roomType, cell.exits)});
        }
    }
    return dungeon;
}

}  // namespace

Sample sampleDungeons(const std::string& configPath, int count, unsigned seed) {
    Sample sample;
    const SourceDocument source = SourceDocument::read(configPath);
    if (source.openProblem) {
        sample.failure = "the configuration file " + *source.openProblem;
        return sample;
    }
    if (source.syntaxError) {
        sample.failure = "the configuration is not JSON: " + *source.syntaxError;
        return sample;
    }
    Furnisher furnisher;
    SizeBounds bounds;
    try {
        bounds = readSizeBounds(source.value);
        furnisher.catalogue = std::none_of(std::begin(kRoomListKeys), std::end(kRoomListKeys), [&](const char* key) {
            return source.value.contains(key) && !source.value[key].is_null();
        });
        if (!furnisher.catalogue) {
            for (int kind = 0; kind < 3; ++kind)
                fillRoomTable(source.value, kRoomListKeys[kind], furnisher.tables[kind]);
        }
    } catch (const std::exception& error) {
        sample.failure = std::string("no dungeon is built: ") + error.what();
        return sample;
    }
    reseedRandomEngines(seed);
    std::map<std::string, int> appearances;
    for (int i = 0; i < count; ++i) {
        SampledDungeon dungeon = buildOne(bounds, furnisher);
        std::vector<std::string> seen;
        for (const SampledRoom& room : dungeon.rooms) {
            if (std::find(seen.begin(), seen.end(), room.path) != seen.end()) continue;
            seen.push_back(room.path);
            ++appearances[room.path];
        }
        sample.dungeons.push_back(std::move(dungeon));
    }
    std::vector<std::string> files = possibleFiles(furnisher);
    for (const auto& [path, dungeons] : appearances) {
        if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);  // the error room
    }
    for (const std::string& path : files) sample.shares.push_back(RoomShare{path, appearances[path]});
    std::stable_sort(sample.shares.begin(), sample.shares.end(),
                     [](const RoomShare& a, const RoomShare& b) { return a.dungeons > b.dungeons; });
    return sample;
}
