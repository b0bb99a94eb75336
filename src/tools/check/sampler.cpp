/*
 * Plans a series of dungeons from one configuration and counts in how many of them each room file
 * turns up. The configuration is read and checked once, then each seed goes through buildOne, its
 * files are tallied, and the dungeon is passed to the callback. The shares are put together only
 * after the last dungeon, from the files the source can give and those that were seen.
 */
#include "check/sampler.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <sstream>

#include "check/fileKind.h"
#include "core/random.h"
#include "core/sourceDocument.h"
#include "dungeon/dungeonPlan.h"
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
                // The set drops repeats while the vector keeps first-named order: A, B, A gives A,
                // B.
                if (named.insert(entry.first).second) files.push_back(entry.first);
            }
        }
    }
    return files;
}

SampledDungeon buildOne(SizeBounds bounds, const RoomSource& roomSource, DungeonSeed seed) {
    const DungeonPlan plan = planDungeon(bounds, roomSource, seed);
    SampledDungeon dungeon;
    dungeon.seed = seed.value;
    dungeon.width = plan.grid.width();
    dungeon.height = plan.grid.height();
    std::ostringstream layout;
    printLayout(plan.grid, layout);
    dungeon.layout = layout.str();
    for (const DungeonPlan::Room& room : plan.rooms) {
        dungeon.rooms.push_back(SampledRoom{room.cell.x, room.cell.y, kindNumber(room.kind), room.exitMask, room.file});
    }
    return dungeon;
}

}  // namespace

std::optional<std::string> configurationProblem(const SourceDocument& source) {
    // Tested first, so a file that could not be opened is reported as that and not as bad JSON.
    if (source.openProblem) return "the configuration file " + *source.openProblem;
    if (source.syntaxError) return "the configuration is not JSON: " + *source.syntaxError;
    return std::nullopt;
}

RoomSource roomSourceFor(const json& configuration) {
    // One list that is not null is enough for the tables; a null list counts as absent. contains()
    // must come before the lookup, since operator[] on a const json needs the key to exist.
    const bool hasLists = std::any_of(std::begin(kRoomListKeys), std::end(kRoomListKeys), [&](const char* key) {
        return configuration.is_object() && configuration.contains(key) && !configuration[key].is_null();
    });
    return RoomSource(hasLists ? RoomSource::Tables : RoomSource::Catalogue);
}

Sample sampleDungeons(const std::string& configPath, int count, unsigned seed) {
    // Gathered outside the sample, which does not exist yet while the callback runs; on failure it
    // stays empty.
    std::vector<SampledDungeon> dungeons;
    Sample sample = sampleDungeons(configPath, count, seed,
                                   [&](const SampledDungeon& dungeon, int) { dungeons.push_back(dungeon); });
    sample.dungeons = std::move(dungeons);
    return sample;
}

Sample sampleDungeons(const std::string& configPath, int count, unsigned seed,
                      const std::function<void(const SampledDungeon&, int)>& each) {
    Sample sample;
    const SourceDocument source = readConfigurationDocument(configPath);
    if (const std::optional<std::string> problem = configurationProblem(source)) {
        sample.failure = *problem;
        return sample;
    }
    RoomSource roomSource = roomSourceFor(source.value);
    SizeBounds bounds;
    // Only reading the bounds and tables is covered: an exception from planning or from the
    // callback reaches the caller.
    try {
        bounds = readSizeBounds(source.value);
        roomSource.readTables(source.value);
    } catch (const std::exception& error) {
        sample.failure = std::string("no dungeon is built: ") + error.what();
        return sample;
    }
    std::map<std::string, int> appearances;
    for (int i = 0; i < count; ++i) {
        const SampledDungeon dungeon =
            buildOne(bounds, roomSource, seedInSeries(DungeonSeed{seed}, static_cast<std::uint32_t>(i)));
        std::set<std::string> seen;
        for (const SampledRoom& room : dungeon.rooms) {
            // Counts a file once per dungeon: three cells in one dungeon and one in another make
            // 2, not 4.
            if (seen.insert(room.path).second) ++appearances[room.path];
        }
        each(dungeon, i);
    }
    std::vector<std::string> files = possibleFiles(roomSource);
    const std::set<std::string> possible(files.begin(), files.end());
    // Files that were handed out but are not named by the source go after the named ones, in path
    // order.
    for (const auto& [path, dungeons] : appearances) {
        if (possible.count(path) == 0) files.push_back(path);  // the error room
    }
    // operator[] gives 0 for a file no dungeon used, so it is still listed.
    for (const std::string& path : files) sample.shares.push_back(RoomShare{path, appearances[path]});
    // Stable, so files with equal counts keep the order built above.
    std::stable_sort(sample.shares.begin(), sample.shares.end(),
                     [](const RoomShare& a, const RoomShare& b) { return a.dungeons > b.dungeons; });
    return sample;
}
