#include "check/sampler.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <sstream>

#include "check/sourceMap.h"
#include "core/random.h"
#include "dungeon/layout.h"
#include "dungeon/roomSource.h"

using nlohmann::json;

namespace {

// Every file the source can hand out, in the order the configuration names them.
std::vector<std::string> possibleFiles(const RoomSource& source) {
    if (source.kind() == RoomSource::Catalogue) return catalogueFiles();
    std::vector<std::string> files;
    std::set<std::string> named;
    for (const RoomTable& table : source.tables) {
        for (const RoomList& list : table) {
            for (const RoomEntry& entry : list) {
                if (named.insert(entry.first).second) files.push_back(entry.first);
            }
        }
    }
    return files;
}

SampledDungeon buildOne(SizeBounds bounds, const RoomSource& roomSource) {
    SampledDungeon dungeon;
    drawGridSize(bounds, dungeon.width, dungeon.height);
    Grid grid(dungeon.width, std::vector<MatrixCase>(dungeon.height));
    walkFromStart(grid, chooseStartCell(grid));
    rectifyAllExits(grid);
    std::ostringstream layout;
    printLayout(grid, layout);
    dungeon.layout = layout.str();
    for (int x = 0; x < dungeon.width; ++x) {
        for (int y = 0; y < dungeon.height; ++y) {
            const MatrixCase& cell = grid[x][y];
            if (cell.roomType == RoomType::None) continue;
            dungeon.rooms.push_back(SampledRoom{x, y, cell.roomType, exitMask(cell.exits), roomSource.pathFor(cell)});
        }
    }
    return dungeon;
}

}  // namespace

Sample sampleDungeons(const std::string& configPath, int count, unsigned seed) {
    std::vector<SampledDungeon> dungeons;
    Sample sample = sampleDungeons(configPath, count, seed,
                                   [&](const SampledDungeon& dungeon, int) { dungeons.push_back(dungeon); });
    sample.dungeons = std::move(dungeons);
    return sample;
}

Sample sampleDungeons(const std::string& configPath, int count, unsigned seed,
                      const std::function<void(const SampledDungeon&, int)>& each) {
    Sample sample;
    const SourceDocument source = SourceDocument::readConfiguration(configPath);
    if (source.openProblem) {
        sample.failure = "the configuration file " + *source.openProblem;
        return sample;
    }
    if (source.syntaxError) {
        sample.failure = "the configuration is not JSON: " + *source.syntaxError;
        return sample;
    }
    // Read as the checker reads it: room lists for cairnholt, size bounds only for cairnholt_fixed.
    const bool hasLists = std::any_of(std::begin(kRoomListKeys), std::end(kRoomListKeys), [&](const char* key) {
        return source.value.is_object() && source.value.contains(key) && !source.value[key].is_null();
    });
    RoomSource roomSource(hasLists ? RoomSource::Tables : RoomSource::Catalogue);
    SizeBounds bounds;
    try {
        bounds = readSizeBounds(source.value);
        roomSource.readTables(source.value);
    } catch (const std::exception& error) {
        sample.failure = std::string("no dungeon is built: ") + error.what();
        return sample;
    }
    reseedRandomEngines(seed);
    std::map<std::string, int> appearances;
    for (int i = 0; i < count; ++i) {
        const SampledDungeon dungeon = buildOne(bounds, roomSource);
        std::set<std::string> seen;
        for (const SampledRoom& room : dungeon.rooms) {
            if (seen.insert(room.path).second) ++appearances[room.path];
        }
        each(dungeon, i);
    }
    std::vector<std::string> files = possibleFiles(roomSource);
    const std::set<std::string> possible(files.begin(), files.end());
    for (const auto& [path, dungeons] : appearances) {
        if (possible.count(path) == 0) files.push_back(path);  // the error room
    }
    for (const std::string& path : files) sample.shares.push_back(RoomShare{path, appearances[path]});
    std::stable_sort(sample.shares.begin(), sample.shares.end(),
                     [](const RoomShare& a, const RoomShare& b) { return a.dungeons > b.dungeons; });
    return sample;
}
